// Speed of the interactive mask tools and preview renderings on a
// 12-megapixel picture (4000 x 3000): one brush segment, a flood fill, a
// full-picture render in each view mode, and reduced by 4 in one pass;
// levels/feather of the matte, keep blend and desaturation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kv_tools.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Picture {
    std::vector<uint8_t> bgra, mask, second;
    Picture() : bgra(size_t(kWidth) * kHeight * 4), mask(size_t(kWidth) * kHeight), second(bgra.size()) {
        std::mt19937 rng(7);
        for (auto& v : bgra) v = uint8_t(rng());
        for (auto& v : second) v = uint8_t(rng());
        // A trimap-like mask: CUT on the left, KEEP on the right, a band of
        // computed alpha and COMPUTE marks between.
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* m = mask.data() + size_t(y) * kWidth;
            for (int x = 0; x < kWidth; ++x) {
                if (x < 1500) m[x] = 1;
                else if (x >= 2500) m[x] = 255;
                else m[x] = (x & 7) == 0 ? 126 : uint8_t((x - 1500) * 255 / 1000) & 0xFE;
            }
        }
    }
};

Picture& picture() {
    static Picture p;
    return p;
}

void BM_BrushStroke100px(benchmark::State& state) {
    std::vector<uint8_t> mask = picture().mask;
    const unsigned radius = unsigned(state.range(0));
    int i = 0;
    for (auto _ : state) {
        const int x = 1000 + (i++ % 20) * 100;
        kvDrawLine8u(mask.data(), kWidth, kWidth, kHeight, x, 1500, x + 80, 1560, radius, 1, 0);  // 100 px long
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BrushStroke100px)->Arg(5)->Arg(20)->Arg(60)->Arg(127)->Unit(benchmark::kMillisecond)->UseRealTime();

// A KEEP fill over the 6-megapixel right part (computed band and KEEP).
void BM_FloodFillHalfPicture(benchmark::State& state) {
    std::vector<uint8_t> mask = picture().mask;
    const std::vector<uint8_t>& original = picture().mask;
    int rect[4];
    for (auto _ : state) {
        kvFloodFillAlpha(mask.data(), kWidth, kWidth, kHeight, 1800, 1500, 255, 0, 1, 0, rect);
        state.PauseTiming();
        std::memcpy(mask.data(), original.data(), mask.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloodFillHalfPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// COMPUTE fill of the 4.5-megapixel CUT area, written back over the plane.
void BM_FloodFillComputeMode(benchmark::State& state) {
    std::vector<uint8_t> mask = picture().mask;
    const std::vector<uint8_t>& original = picture().mask;
    int rect[4];
    for (auto _ : state) {
        kvFloodFillAlpha(mask.data(), kWidth, kWidth, kHeight, 10, 10, 255, 0, 2, 0, rect);
        state.PauseTiming();
        std::memcpy(mask.data(), original.data(), mask.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloodFillComputeMode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Full-picture render; range(0) = view mode, range(1) = checkerboard.
void BM_ShowImageAlpha(benchmark::State& state) {
    std::vector<uint8_t> view = picture().bgra;
    const uint8_t colour[3] = {255, 255, 255};
    const int mode = int(state.range(0));
    const bool checker = state.range(1) != 0;
    for (auto _ : state) {
        kvShowImageAlpha(view.data(), kWidth * 4, kWidth, kHeight, 0, 0, picture().mask.data(), kWidth, 255, 0, 0.0f, 0,
                         mode, colour, checker, 1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowImageAlpha)
    ->ArgNames({"mode", "checker"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({5, 0})
    ->Args({6, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same renders reduced by 4 in one pass, as a view at a quarter of the
// picture's side shows them; mode 0 reduces the picture as it is. With the
// picture's block means, blocks of one mask value are not read from the
// picture; the means themselves are made once per factor.
constexpr int kFactor = 4;
constexpr int kBlocksWide = (kWidth + kFactor - 1) / kFactor;

void showReduced(benchmark::State& state, const std::vector<uint8_t>* means) {
    std::vector<uint8_t> reduced(size_t(kBlocksWide) * kvReducedSide(kHeight, kFactor) * 4);
    const uint8_t colour[3] = {255, 255, 255};
    const int mode = int(state.range(0));
    const bool checker = state.range(1) != 0;
    for (auto _ : state) {
        kvShowImageAlphaReduced(picture().bgra.data(), kWidth * 4, kWidth, kHeight, 0, 0, picture().mask.data(), kWidth,
                                255, 0, 0.0f, 0, mode, colour, checker, 1.0f, nullptr, 0, 0.0f, 0.0f, kFactor,
                                reduced.data(), kBlocksWide * 4, means ? means->data() : nullptr,
                                kBlocksWide * KV_PICTURE_BLOCK_BYTES);
        benchmark::ClobberMemory();
    }
}

std::vector<uint8_t> pictureMeans() {
    std::vector<uint8_t> means(size_t(kBlocksWide) * KV_PICTURE_BLOCK_BYTES * kvReducedSide(kHeight, kFactor));
    kvPictureBlocks(picture().bgra.data(), kWidth * 4, kWidth, kHeight, kFactor, means.data(),
                    kBlocksWide * KV_PICTURE_BLOCK_BYTES);
    return means;
}

void BM_ShowImageAlphaReduced(benchmark::State& state) { showReduced(state, nullptr); }
void BM_ShowImageAlphaReducedFromMeans(benchmark::State& state) {
    const std::vector<uint8_t> means = pictureMeans();
    showReduced(state, &means);
}
void BM_PictureBlocks(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pictureMeans());
}
BENCHMARK(BM_ShowImageAlphaReduced)
    ->ArgNames({"mode", "checker"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 1})
    ->Args({5, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ShowImageAlphaReducedFromMeans)
    ->ArgNames({"mode", "checker"})
    ->Args({1, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PictureBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview with the matte adjusted on its private copy (levels, shift and
// a feather of 0.5: box 21).
void BM_ShowImageAlphaAdjusted(benchmark::State& state) {
    std::vector<uint8_t> view = picture().bgra;
    const uint8_t colour[3] = {0, 0, 0};
    for (auto _ : state) {
        kvShowImageAlpha(view.data(), kWidth * 4, kWidth, kHeight, 0, 0, picture().mask.data(), kWidth, 230, 20, 0.5f,
                         2, 3, colour, false, 1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowImageAlphaAdjusted)->Unit(benchmark::kMillisecond)->UseRealTime();

// As at OK: levels, edge shift and feather with the marks protected;
// range(0) = feather x 100 (10: box 31, 50: box 151).
void BM_ScaleAlphaFeather(benchmark::State& state) {
    std::vector<uint8_t> mask = picture().mask;
    const float feather = float(state.range(0)) / 100.0f;
    for (auto _ : state) {
        kvScaleAlpha(mask.data(), kWidth, kWidth, kHeight, 230, 20, feather, -3, 1);
        state.PauseTiming();
        std::memcpy(mask.data(), picture().mask.data(), mask.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScaleAlphaFeather)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowKeepBlend(benchmark::State& state) {
    std::vector<uint8_t> view = picture().bgra;
    for (auto _ : state) {
        kvShowKeepBlend(view.data(), kWidth * 4, kWidth, kHeight, picture().second.data(), kWidth * 4, nullptr, 0,
                        0.5f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowKeepBlend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Desaturation(benchmark::State& state) {
    std::vector<uint8_t> colours = picture().bgra;
    for (auto _ : state) {
        kvDesaturation(colours.data(), kWidth * 4, kWidth, kHeight, picture().mask.data(), kWidth, 0.5f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Desaturation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
