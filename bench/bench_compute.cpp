// Whole-picture compute (high quality, quick mode off) on synthetic pictures
// of 1, 4 and 12 megapixels with an unknown band of 10-20 % of the pixels:
// time per compute and peak resident memory.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <cstring>
#include <vector>

#include "kv_compute.h"
#include "support/band_composite.h"
#include "support/peak_memory.h"
#include "synth/synthetic_composite.h"
#include "tests/support/mask_record.h"

namespace {

struct Fixture {
    kvsynth::Composite composite;
    double unknownShare = 0;
};

// One composite per size, made once: the band radius grows until the unknown
// pixels make up at least a tenth of the picture.
const Fixture& fixtureFor(int width, int height) {
    return fixturePerSize<Fixture>(width, height, [](int w, int h) {
        Fixture f;
        f.composite = hairCompositeWithWideBand(w, h);
        f.unknownShare = computeShare(f.composite);
        return f;
    });
}

// workers: OpenMP workers for the computes, 0 for the engine's default.
void runWholePictureCompute(benchmark::State& state, int workers) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const int defaultWorkers = omp_get_max_threads();
    if (workers > 0) omp_set_num_threads(workers);
    const Fixture& f = fixtureFor(width, height);
    const kvsynth::Composite& c = f.composite;
    std::vector<uint8_t> trimap(c.trimap.size()), backup(c.trimap);
    std::vector<uint8_t> image(c.bgra), colour(c.bgra);
    kvSetQuickMode(0);

    // Resident memory just before the first compute (fixture and copies in
    // place) against the peak over all computes: the growth is the compute's.
    resetPeakResident();
    const uint64_t before = peakResidentBytes();
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(trimap.data(), c.trimap.data(), trimap.size());
        KVPSStructMsk2 rec =
            kvtest::packedRecord(width, height, image.data(), trimap.data(), backup.data(), colour.data());
        state.ResumeTiming();

        result = kvKeepCutToAlpha(&rec, 1);
    }
    const uint64_t peak = peakResidentBytes();
    omp_set_num_threads(defaultWorkers);
    if (result != 1) state.SkipWithError("compute failed");
    const kvsynth::AlphaScore score = kvsynth::scoreAlpha(c, trimap.data(), width);
    state.counters["megapixels"] = double(width) * height / 1e6;
    state.counters["unknown_share"] = f.unknownShare;
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["compute_MB"] = double(peak - std::min(peak, before)) / (1024.0 * 1024.0);
    state.counters["mean_abs_err"] = score.meanAbs;
}

void BM_WholePictureCompute(benchmark::State& state) { runWholePictureCompute(state, 0); }

// Thread scaling: the same computes on a given number of workers.
void BM_WholePictureComputeWorkers(benchmark::State& state) {
    runWholePictureCompute(state, int(state.range(2)));
}

BENCHMARK(BM_WholePictureCompute)
    ->Args({1200, 840})    // 1 MP
    ->Args({2400, 1680})   // 4 MP
    ->Args({4200, 2900})   // 12 MP
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_WholePictureComputeWorkers)
    ->ArgsProduct({{1200}, {840}, {1, 6}})
    ->Args({4200, 2900, 1})
    ->Args({4200, 2900, 6})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
