// The legacy colour recoveries: the foreground/background colour solve of
// one 400 x 400 cell, and the quarter-resolution recovery of a 4-megapixel
// soft-edge composite.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "legacy/quarterrecovery/quarter_recovery.h"
#include "support/peak_memory.h"
#include "synth/synthetic_composite.h"

namespace {

// Times two colour recoveries on synthetic soft-edge pictures, one iteration each. Both build
// their composite and reset the progress stack before the loop, then read the process's peak
// through this helper afterwards. The peak is not reset in between, so the figure takes in the
// pictures and their copies as well as the recovery's own memory.
double peakMiB() { return double(peakResidentBytes()) / (1024.0 * 1024.0); }

void ColourSolveCell(benchmark::State& state) {
    const int side = int(state.range(0));
    const auto comp = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, side, side, 20, 3);
    progressStackReset(nullptr, nullptr);
    for (auto _ : state) {
        // The solver gets writable planes and alpha, so they are made afresh with the clock
        // stopped. Channel 2 of pixel 5 is read from bgra[22].
        state.PauseTiming();
        std::vector<uint8_t> planes[3];
        for (int c = 0; c < 3; ++c) {
            planes[c].resize(size_t(side) * side);
            for (size_t i = 0; i < planes[c].size(); ++i) planes[c][i] = comp.bgra[i * 4 + size_t(c)];
        }
        std::vector<uint8_t> alpha = comp.alpha;
        GIMG<uchar> p0(side, side, planes[0].data(), side), p1(side, side, planes[1].data(), side),
            p2(side, side, planes[2].data(), side), a(side, side, alpha.data(), side);
        GIMG<uchar>* p[3] = {&p0, &p1, &p2};
        state.ResumeTiming();
        // Built inside the timed part and destroyed at the end of the pass, so the solver's set-up
        // and teardown count in the time.
        KCFMatt m;
        benchmark::DoNotOptimize(m.solveFBColours(p, false, &a));
    }
    state.counters["peakMiB"] = peakMiB();
}

void QuarterRecovery(benchmark::State& state) {
    const int side = int(state.range(0));
    // The band radius follows the picture size: a side of 2000 gives 40.
    auto comp = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, side, side, side / 50, 3);
    std::vector<uint8_t> colour(size_t(side) * side * 4);
    // Zeroed first, so that the fields not set below are 0. Steps are in bytes, 8000 for the two
    // colour buffers and 2000 for the trimap at a side of 2000, and the region is the whole
    // picture.
    KVPSStructMsk2 rec{};
    rec.image = comp.bgra.data();
    rec.imageStep = side * 4;
    rec.trimap = comp.trimap.data();
    rec.trimapStep = side;
    rec.colour = colour.data();
    rec.colourStep = side * 4;
    rec.width = rec.roiWidth = side;
    rec.height = rec.roiHeight = side;
    progressStackReset(nullptr, nullptr);
    // Neither the record nor its buffers are restored between passes; with more than one
    // iteration, later ones would start from what the first left.
    for (auto _ : state) benchmark::DoNotOptimize(kvRecoverForeground(&rec, false));
    state.counters["peakMiB"] = peakMiB();
}

}  // namespace

BENCHMARK(ColourSolveCell)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(QuarterRecovery)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
