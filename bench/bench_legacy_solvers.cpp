// The closed-form levels solve and the sample-gathering recovery of the
// legacy routines on one-megapixel soft-edge composites. The band radius
// is the argument; the counter "unknown" gives the band's share of the
// picture in percent.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "legacy/sampling/sample_matting.h"
#include "support/peak_memory.h"
#include "synth/synthetic_composite.h"

namespace {

// Times two legacy routines on square pictures of this side, from which the buffer sizes and row
// steps follow. A scene is built once per band radius and shared by both benchmarks. Each
// benchmark copies only the buffer its routine may write, with the clock stopped, and passes the
// rest straight from the shared scene, which therefore stays the same for each pass.
constexpr int kSide = 1000;

struct Scene {
    std::vector<uint8_t> planes[3];
    std::vector<uint8_t> picture;  // 3 bytes a pixel
    // One byte a pixel in each: known is 0 in the band and 255 elsewhere, mask keeps the trimap's
    // own marks, and levels turns them into starting alpha values.
    std::vector<uint8_t> known, mask, levels;
    double unknownPercent = 0;
};

// References into a std::map stay valid when other radii are added, so callers may hold the result
// for the whole run.
const Scene& scene(int bandRadius) {
    static std::map<int, Scene> cache;
    auto it = cache.find(bandRadius);
    if (it != cache.end()) return it->second;
    const auto c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, kSide, kSide, bandRadius, 5);
    Scene s;
    const size_t n = size_t(kSide) * kSide;
    for (auto& p : s.planes) p.resize(n);
    s.picture.resize(3 * n);
    s.known.resize(n);
    s.mask.resize(n);
    s.levels.resize(n);
    size_t unknown = 0;
    for (size_t i = 0; i < n; ++i) {
        // Fills the separate and the interleaved form together and drops the fourth byte: channel
        // 1 of pixel 2 goes from bgra[9] to picture[7].
        for (int k = 0; k < 3; ++k) s.planes[k][i] = s.picture[3 * i + k] = c.bgra[4 * i + k];
        const bool u = c.trimap[i] == kvsynth::kCompute;
        unknown += u;
        s.known[i] = u ? 0 : 255;
        s.mask[i] = c.trimap[i];
        // Keep marks become 255, band pixels 128, and whatever remains 0.
        s.levels[i] = c.trimap[i] == kvsynth::kKeep ? 255 : u ? 128 : 0;
    }
    s.unknownPercent = 100.0 * double(unknown) / double(n);
    return cache.emplace(bandRadius, std::move(s)).first->second;
}

void SolveFromLevels(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    progressStackReset(nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // The solve takes this plane as a writable image, so each pass needs the starting levels
        // again; otherwise it could begin from an alpha already solved.
        std::vector<uint8_t> alpha = s.levels;
        state.ResumeTiming();
        KCFMatt m;
        const uchar* p[3] = {s.planes[0].data(), s.planes[1].data(), s.planes[2].data()};
        GIMG<uchar> a(kSide, kSide, alpha.data(), kSide);
        benchmark::DoNotOptimize(m.solveFromLevels(p, kSide, kSide, kSide, a));
    }
    state.counters["unknown"] = s.unknownPercent;
    state.counters["peakMiB"] = double(peakResidentBytes()) / (1024.0 * 1024.0);
}

void SampleGathering(benchmark::State& state) {
    const Scene& s = scene(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<uint8_t> picture = s.picture;
        state.ResumeTiming();
        // The picture's row step is 3000 bytes, since its pixels are packed by three; both masks
        // use 1000.
        benchmark::DoNotOptimize(recoverForegroundBySampling(picture.data(), 3 * kSide, kSide, kSide, s.known.data(),
                                                             kSide, s.mask.data(), kSide));
    }
    state.counters["unknown"] = s.unknownPercent;
    state.counters["peakMiB"] = double(peakResidentBytes()) / (1024.0 * 1024.0);
}

}  // namespace

// Both benchmarks use radius 29, so when they run together the second finds its scene in the
// cache.
BENCHMARK(SolveFromLevels)->Arg(29)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(SampleGathering)->Arg(29)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
