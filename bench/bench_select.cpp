// Speed of the colour brushes (one 100-pixel segment), the band tool, and
// the background and layer compositions on a 12-megapixel picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kv_select.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Picture {
    // The declaration order matters: members are initialised in this order, so bgra already has
    // its full size when the constructor sizes layer from it.
    std::vector<uint8_t> bgra, mask, backup, layer;
    Picture()
        : bgra(size_t(kWidth) * kHeight * 4),
          mask(size_t(kWidth) * kHeight, 126),
          backup(size_t(kWidth) * kHeight, 0),
          layer(bgra.size()) {
        std::mt19937 rng(7);
        for (auto& v : bgra) v = uint8_t(rng());
        for (auto& v : layer) v = uint8_t(rng());
        // Clearing the low bit leaves only even values from 0 to 254 (201 becomes 200), so the
        // marks 1 and 255 never occur in this mask.
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(rng()) & 0xFE;
        // This Mat only wraps the memory of backup, so the circle is drawn straight into the
        // vector: 254 inside the disc, 0 elsewhere.
        cv::Mat b(kHeight, kWidth, CV_8UC1, backup.data());
        cv::circle(b, {kWidth / 2, kHeight / 2}, 1000, cv::Scalar(254), cv::FILLED);
    }
    // The record borrows its pointers, so the trimap passed in must outlive it. The steps are in
    // bytes, 16000 for a BGRA row, and fields not set here stay zero until the caller fills them.
    KVPSStructMsk2 record(uint8_t* trimap) {
        KVPSStructMsk2 r{};
        r.image = bgra.data();
        r.imageStep = kWidth * 4;
        r.trimap = trimap;
        r.trimapStep = kWidth;
        r.marksBackup = backup.data();
        r.marksBackupStep = kWidth;
        r.width = kWidth;
        r.height = kHeight;
        return r;
    }
};

// Built on the first call and then shared by the benchmarks. Each one first calls it before its
// timed loop, so filling the buffers is not measured.
Picture& picture() {
    static Picture p;
    return p;
}

void BM_HairSelectSegment(benchmark::State& state) {
    // A private copy keeps the shared mask unchanged for the other benchmarks. It is not restored
    // between passes, so marks a call leaves here are still there for the next one.
    std::vector<uint8_t> mask = picture().mask;
    KVPSStructMsk2 rec = picture().record(mask.data());
    uint8_t fg[3] = {200, 150, 100}, bg[3] = {20, 40, 60};
    rec.fgRefColour = fg;
    rec.bgRefColour = bg;
    const int radius = int(state.range(0));
    int i = 0;
    for (auto _ : state) {
        // The start steps through 1000, 1100, up to 2900 and then wraps to 1000. The offsets 80
        // and 60 give a length of 100.
        const int x = 1000 + (i++ % 20) * 100;
        benchmark::DoNotOptimize(kvHairSelect(&rec, x, 1500, x + 80, 1560, radius));
    }
}
// Wall-clock time also covers work done on other threads, which the main thread's CPU time would
// miss.
BENCHMARK(BM_HairSelectSegment)->Arg(5)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColorRangeSegment(benchmark::State& state) {
    std::vector<uint8_t> mask = picture().mask;
    KVPSStructMsk2 rec = picture().record(mask.data());
    const uint8_t anchor[3] = {128, 128, 128};
    const int radius = int(state.range(0));
    int i = 0;
    for (auto _ : state) {
        const int x = 1000 + (i++ % 20) * 100;
        benchmark::DoNotOptimize(kvColorRangeSelect(&rec, x, 1500, x + 80, 1560, radius, anchor, 60, true));
    }
}
BENCHMARK(BM_ColorRangeSegment)->Arg(5)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The band around a disc of radius 1000 over the whole picture.
void BM_EdgeBandWholePicture(benchmark::State& state) {
    std::vector<uint8_t> mask = picture().mask;
    KVPSStructMsk2 rec = picture().record(mask.data());
    rec.bandWidth = kWidth;
    rec.bandHeight = kHeight;
    const int band = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(kvGrabCutEdgeGen(&rec, band));
}
BENCHMARK(BM_EdgeBandWholePicture)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// A background of arg x 3/4 arg fitted behind the picture.
void BM_LoadBackground(benchmark::State& state) {
    std::vector<uint8_t> view = picture().bgra;
    // The heights come out as 1500, 3000 and 6000, so the middle case matches the picture's own
    // size.
    const int bw = int(state.range(0)), bh = bw * 3 / 4;
    std::vector<uint8_t> background(size_t(bw) * bh * 4, 90);
    for (auto _ : state)
        benchmark::DoNotOptimize(kvLoadBackground(view.data(), 0, kWidth, kHeight, picture().mask.data(), 0, 230, 20,
                                                  background.data(), 0, bw, bh));
}
BENCHMARK(BM_LoadBackground)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowImageComposition(benchmark::State& state) {
    std::vector<uint8_t> view = picture().bgra;
    const double angle = double(state.range(0));
    for (auto _ : state) {
        kvShowImageComposition(view.data(), 0, kWidth, kHeight, picture().mask.data(), 0, 255, 0,
                               picture().layer.data(), 0, 0, 0, 100, -50, angle, 0.8);
        // The call's result is not used here, so this makes the compiler treat the pixels written
        // to view as observed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShowImageComposition)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
