// Closed-form matting solve on synthetic composites at about 10k, 40k,
// 100k, 500k and 2M system variables, with each direct-solver backend (and the
// conjugate gradient at the small sizes). Reports the whole solveUnknown
// time, the time of the direct solve alone (taken between progress steps)
// and the peak resident memory.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "platform/sparse/direct_solve.h"
#include "support/peak_memory.h"
#include "synth/synthetic_composite.h"

namespace {

// Picture side and band radius that give about the wanted variable count
// (the band grows with the picture, as it does for real trimaps).
struct Size {
    int side, bandRadius;
};
const Size kSizes[] = {{190, 4}, {380, 8}, {900, 20}, {2140, 46}, {4200, 91}};
constexpr int kSizeCount = int(sizeof(kSizes) / sizeof(kSizes[0]));

struct Problem {
    int width = 0, height = 0;
    std::vector<uint8_t> planes[3];
    std::vector<uint8_t> known, alpha;
    int unknown = 0;
    int variables = 0;  // band pixels: within two pixels of an unknown one
};

const Problem& problem(int index) {
    static std::map<int, Problem> cache;
    auto it = cache.find(index);
    if (it != cache.end()) return it->second;
    const Size s = kSizes[index];
    const auto c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, s.side, s.side, s.bandRadius, 11);
    Problem p;
    p.width = c.width;
    p.height = c.height;
    const size_t count = size_t(c.width) * c.height;
    for (auto& plane : p.planes) plane.resize(count);
    p.known.resize(count);
    p.alpha.resize(count);
    for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) p.planes[k][i] = c.bgra[i * 4 + size_t(k)];
        const bool unknown = c.trimap[i] == kvsynth::kCompute;
        p.known[i] = unknown ? 0 : 255;
        p.alpha[i] = c.trimap[i] == kvsynth::kKeep ? 255 : (unknown ? 128 : 0);
        p.unknown += unknown;
    }
    cv::Mat band;
    cv::erode(cv::Mat(p.height, p.width, CV_8U, p.known.data()), band, cv::Mat::ones(5, 5, CV_8U), cv::Point(-1, -1), 1,
              cv::BORDER_REPLICATE);
    p.variables = int(count) - cv::countNonZero(band);
    return cache.emplace(index, std::move(p)).first->second;
}

// Timestamps of the progress steps: the sixth (after the factorisation's
// solve phase) minus the third (after assembly) is the direct solve.
struct StepClock {
    std::vector<std::chrono::steady_clock::time_point> at;
    static int callback(int, int, void* user) {
        static_cast<StepClock*>(user)->at.push_back(std::chrono::steady_clock::now());
        return 1;
    }
};

enum Method { kCholmod = 0, kEigenLdlt = 1, kConjugateGradient = 2, kAuto = 3 };

void BM_SolveUnknown(benchmark::State& state) {
    const Problem& p = problem(int(state.range(0)));
    const auto method = Method(state.range(1));
    const auto saved = kvsparse::directBackend();
    kvsparse::setDirectBackend(method == kEigenLdlt ? kvsparse::DirectBackend::EigenLdlt
                               : method == kAuto    ? kvsparse::DirectBackend::Auto
                                                    : kvsparse::DirectBackend::Cholmod);
    std::vector<uint8_t> alpha;
    double directSeconds = 0.0, analyseSeconds = 0.0, factorSeconds = 0.0;
    uint64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        alpha = p.alpha;
        std::vector<uint8_t> known = p.known;
        StepClock clock;
        progressStackReset(&StepClock::callback, &clock);
        resetPeakResident();
        state.ResumeTiming();

        KCFMatt m;
        m.useDirectSolver = method != kConjugateGradient;
        const uchar* planes[3] = {p.planes[0].data(), p.planes[1].data(), p.planes[2].data()};
        const int rc = m.solveUnknown(planes, p.width, p.width, p.height, known.data(), p.width, alpha.data(), p.width);
        benchmark::DoNotOptimize(rc);

        state.PauseTiming();
        peak = std::max(peak, peakResidentBytes());
        if (clock.at.size() >= 6 && method != kConjugateGradient) {
            auto seconds = [&](int a, int b) {
                return std::chrono::duration<double>(clock.at[size_t(b)] - clock.at[size_t(a)]).count();
            };
            directSeconds += seconds(2, 5);
            analyseSeconds += seconds(2, 3);
            factorSeconds += seconds(3, 4);
        }
        progressStackReset(nullptr, nullptr);
        state.ResumeTiming();
    }
    kvsparse::setDirectBackend(saved);
    state.counters["unknown"] = p.unknown;
    state.counters["variables"] = p.variables;
    const double runs = double(state.iterations());
    state.counters["direct_s"] = directSeconds / runs;
    state.counters["analyse_s"] = analyseSeconds / runs;
    state.counters["factor_s"] = factorSeconds / runs;
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
}

void sizesAndMethods(benchmark::internal::Benchmark* b) {
    // The conjugate gradient only where it finishes in reasonable time.
    for (int size = 0; size < kSizeCount; ++size)
        for (int method : {kCholmod, kEigenLdlt, kConjugateGradient, kAuto})
            if (method != kConjugateGradient || size < 3) b->Args({size, method});
}

}  // namespace

BENCHMARK(BM_SolveUnknown)
    ->Apply(sizesAndMethods)
    ->ArgNames({"size", "method"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
