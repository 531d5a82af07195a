// Speed of the guided bilateral smoothing of an alpha plane and of the
// multi-level alpha solve (through the original-resolution driver) at each
// starting level, chosen by an injected memory budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "compute/solve_drivers.h"
#include "core/bilateral_rgb.h"
#include "core/memory_budget.h"
#include "core/progress_stack.h"
#include "platform/os/memory_status.h"
#include "platform/os/test_seams.h"
#include "support/peak_memory.h"
#include "synth/synthetic_composite.h"
#include "tests/support/mask_record.h"

namespace {

// Times the guided smoothing on random planes, and the alpha solve under a pretended amount of
// memory. For the solve, the work is estimated from the picture, turned into the byte count that
// yields the wanted estimate, and injected before the loop. The override is process-wide state and
// is cleared after the loop, so that later benchmarks see the real memory again. Both reset the
// peak once their inputs exist.
void BM_BilateralAlpha(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uchar> alpha(size_t(w) * size_t(h)), guide[3];
    for (auto& v : alpha) v = uchar(byte(rng));
    for (auto& g : guide) {
        g.resize(alpha.size());
        // Guide values stay within 100 to 123, so two guide pixels differ by at most 23, while the
        // alpha spans the full byte range.
        for (auto& v : g) v = uchar(100 + byte(rng) % 24);
    }
    const uchar* guides[3] = {guide[0].data(), guide[1].data(), guide[2].data()};
    resetPeakResident();
    for (auto _ : state) {
        // Smoothed in place and not refilled, so each pass works on the output of the one before.
        uchar* planes[1] = {alpha.data()};
        CBLFRGB(w, h, planes, w, 1, guides, w, kBilateralGuideCount, kBilateralRadius, kBilateralRangeSigma,
                kBilateralSpatialSigma, kBilateralRegulariser);
        benchmark::DoNotOptimize(alpha.data());
    }
    state.counters["peakMiB"] = double(peakResidentBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BilateralAlpha)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// args: picture width, work estimate x 10 (5: level 0, 25: level 1, 60: level 2)
void BM_OriginalDriver(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    const double estimate = double(state.range(1)) / 10.0;
    progressStackReset(nullptr, nullptr);
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, w, h, 8, 3);
    int64_t toSolve = 0;
    // A mark with bit 0 clear counts as a pixel to solve.
    for (uint8_t t : c.trimap) toSolve += (t & 1) == 0;
    // The larger of a cost per unknown and a floor per pixel. At 400 x 300 the floor is
    // 144,000,000, and the unknowns decide only from 74,075 of them upwards.
    const double work = std::max(double(toSolve) * 1944.0, double(w) * h * 1200.0);
    // Solves the estimate for the budget, so a higher estimate means less memory: with work at
    // that floor, 0.5 gives 288,000 pixels' worth of bytes, 2.5 gives 57,600 and 6.0 gives 24,000.
    const uint64_t bytes = uint64_t(work / (estimate * 1000.0)) * kBudgetBytesPerPixel;
    // All four figures are equal, so the budget comes out the same whichever of them is read.
    kvos::overrideMemoryStatusForTesting(kvos::MemoryStatus{bytes, bytes, bytes, bytes});
    std::vector<uint8_t> bgra = c.bgra;
    resetPeakResident();
    for (auto _ : state) {
        state.PauseTiming();
        // The trimap is the solve's input and also receives its alpha, so each pass needs an
        // untouched copy.
        std::vector<uint8_t> trimap = c.trimap;
        state.ResumeTiming();
        KVPSStructMsk2 rec = kvtest::packedRecord(w, h, bgra.data(), trimap.data());
        kvKeepCutToAlphaOriginal(&rec, 1);
        benchmark::DoNotOptimize(trimap.data());
    }
    kvos::clearMemoryStatusOverride();
    state.counters["unknowns"] = double(toSolve);
    state.counters["peakMiB"] = double(peakResidentBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OriginalDriver)
    ->Args({400, 5})
    ->Args({400, 25})
    ->Args({400, 60})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
