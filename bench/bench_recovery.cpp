// Both colour-recovery exports on synthetic pictures of 4 and 12 megapixels
// whose unknown band covers 10-20 % of the pixels, with the parallel cell
// estimates (default workers) and on one worker: time per call and peak
// resident memory beyond the pictures.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kv_recover.h"
#include "support/band_composite.h"
#include "support/peak_memory.h"
#include "synth/synthetic_composite.h"

namespace {

struct Fixture {
    kvsynth::Composite composite;
    std::vector<uint8_t> mask;  // marks, and the true alpha (bit 0 clear) in the band
    double bandShare = 0;
    double partialShare = 0;
};

// The band radius grows until the unknown pixels make up at least a tenth
// of the picture; the mask holds the true alpha in the band.
Fixture makeFixture(int width, int height) {
    Fixture f;
    f.composite = hairCompositeWithWideBand(width, height);
    f.bandShare = computeShare(f.composite);
    const kvsynth::Composite& c = f.composite;
    f.mask = c.trimap;
    size_t partial = 0;
    for (size_t i = 0; i < f.mask.size(); ++i) {
        if (c.trimap[i] == kvsynth::kCompute) f.mask[i] = uint8_t(c.alpha[i] & 0xFE);
        partial += f.mask[i] > 5 && f.mask[i] <= 249;
    }
    f.partialShare = double(partial) / double(f.mask.size());
    return f;
}

// One composite per size, made once.
const Fixture& fixtureFor(int width, int height) { return fixturePerSize<Fixture>(width, height, makeFixture); }

enum class Export { Grid, Cell };

void runRecovery(benchmark::State& state, Export which) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool oneWorker = state.range(2) != 0;
    const Fixture& f = fixtureFor(width, height);
    const kvsynth::Composite& c = f.composite;
    std::vector<uint8_t> image(c.bgra), colour(c.bgra), mask(f.mask);
    const int savedWorkers = omp_get_max_threads();
    if (oneWorker) omp_set_num_threads(1);

    uint64_t peak = 0, before = 0;
    int result = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(colour.data(), c.bgra.data(), colour.size());
        KVPSStructMsk2 rec{};
        rec.image = image.data();
        rec.trimap = mask.data();
        rec.colour = colour.data();
        rec.width = width;
        rec.height = height;
        // Freed heap kept by the allocator would hide the call's own peak.
        malloc_trim(0);
        resetPeakResident();
        before = peakResidentBytes();
        state.ResumeTiming();

        result = which == Export::Grid ? kvRecoverDuringComputeOnly(&rec) : kvRecoverForegroundCell(&rec, false);

        state.PauseTiming();
        peak = std::max(peak, peakResidentBytes());
        state.ResumeTiming();
    }
    omp_set_num_threads(savedWorkers);
    if (result != 1) state.SkipWithError("recovery failed");
    state.counters["megapixels"] = double(width) * height / 1e6;
    state.counters["band_share"] = f.bandShare;
    state.counters["partial_share"] = f.partialShare;
    state.counters["workers"] = oneWorker ? 1 : savedWorkers;
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["extra_MB"] = double(peak - std::min(peak, before)) / (1024.0 * 1024.0);
    state.counters["fg_err_picture"] = kvsynth::meanForegroundError(c, image.data(), 4, width * 4);
    state.counters["fg_err_recovered"] = kvsynth::meanForegroundError(c, colour.data(), 4, width * 4);
}

void BM_RecoverGrid(benchmark::State& state) { runRecovery(state, Export::Grid); }
void BM_RecoverCell(benchmark::State& state) { runRecovery(state, Export::Cell); }

// Arguments: width, height, 1 for a single worker.
#define KV_RECOVERY_SIZES(bm)               \
    BENCHMARK(bm)                           \
        ->Args({2400, 1680, 0}) /* 4 MP */  \
        ->Args({2400, 1680, 1})             \
        ->Args({4200, 2900, 0}) /* 12 MP */ \
        ->Args({4200, 2900, 1})             \
        ->Unit(benchmark::kMillisecond)     \
        ->Iterations(2)                     \
        ->UseRealTime()

KV_RECOVERY_SIZES(BM_RecoverGrid);
KV_RECOVERY_SIZES(BM_RecoverCell);

}  // namespace
