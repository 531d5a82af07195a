// Speed of the foreground recovery of one rectangle: the sparse F/B solve
// at its largest size (80 x 80) and a whole rectangle that is reduced to it.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "cfmatting/kcfmatt.h"
#include "cfmatting/recover_foreground_rect.h"
#include "core/progress_stack.h"
#include "support/peak_memory.h"
#include "synth/synthetic_composite.h"

namespace {

struct Scene {
    kvsynth::Composite comp;
    cv::Mat image, alpha;
    explicit Scene(int side) : comp(kvsynth::makeComposite(kvsynth::Scene::Hair, side, side, 3, 8)) {
        image = cv::Mat(side, side, CV_8UC4, comp.bgra.data());
        alpha = cv::Mat(side, side, CV_8UC1, comp.alpha.data());
    }
};

void BM_CompFBExtract(benchmark::State& state) {
    const int side = int(state.range(0));
    progressStackReset(nullptr, nullptr);
    Scene s(side);
    std::vector<cv::Mat> input(3);
    for (int c = 0; c < 3; ++c) cv::extractChannel(s.image, input[c], c);
    resetPeakResident();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<cv::Mat> ch = {input[0].clone(), input[1].clone(), input[2].clone()};
        state.ResumeTiming();
        KCFMatt::CompFBExtract(ch, 0, s.alpha);
        benchmark::DoNotOptimize(ch[0].data);
    }
    state.counters["unknowns"] = 2.0 * side * side;
    state.counters["peakMiB"] = double(peakResidentBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CompFBExtract)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_RecoverForegroundRect(benchmark::State& state) {
    const int side = int(state.range(0));
    progressStackReset(nullptr, nullptr);
    Scene s(side);
    cv::Mat colour = s.image.clone();
    resetPeakResident();
    for (auto _ : state) {
        recoverForegroundRect({0, 0, side, side}, s.image, s.alpha, colour);
        benchmark::DoNotOptimize(colour.data);
    }
    state.counters["peakMiB"] = double(peakResidentBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_RecoverForegroundRect)->Arg(80)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
