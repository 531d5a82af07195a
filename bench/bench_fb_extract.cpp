// Speed of the foreground recovery of one rectangle: the sparse F/B solve
// at its largest size (80 x 80) and a whole rectangle that is reduced to it.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <opencv2/core.hpp>

#include "cfmatting/fb_extract.h"
#include "cfmatting/kcfmatt.h"
#include "cfmatting/recover_foreground_rect.h"
#include "core/progress_stack.h"
#include "platform/sparse/csr_products.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/sparse_threads.h"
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
    std::vector<cv::Mat> channels() const {
        std::vector<cv::Mat> planes(3);
        for (int c = 0; c < 3; ++c) cv::extractChannel(image, planes[c], c);
        return planes;
    }
};

void BM_CompFBExtract(benchmark::State& state) {
    const int side = int(state.range(0));
    progressStackReset(nullptr, nullptr);
    Scene s(side);
    const std::vector<cv::Mat> input = s.channels();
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

// As the cell recovery runs a batch's lone cell: inside a parallel loop of
// one job, an inactive construct.
void BM_CompFBExtractLoneCell(benchmark::State& state) {
    const int side = int(state.range(0));
    progressStackReset(nullptr, nullptr);
    Scene s(side);
    const std::vector<cv::Mat> input = s.channels();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<cv::Mat> ch = {input[0].clone(), input[1].clone(), input[2].clone()};
        state.ResumeTiming();
#pragma omp parallel for if (false)
        for (int job = 0; job < 1; ++job) KCFMatt::CompFBExtract(ch, 0, s.alpha);
        benchmark::DoNotOptimize(ch[0].data);
    }
}
BENCHMARK(BM_CompFBExtractLoneCell)->Arg(80)->Unit(benchmark::kMillisecond);

// As the cell recovery runs a full batch: every worker solving a cell of
// its own at once (time per round of one extraction a worker).
void BM_CompFBExtractEveryWorker(benchmark::State& state) {
    const int side = int(state.range(0));
    progressStackReset(nullptr, nullptr);
    Scene s(side);
    const std::vector<cv::Mat> input = s.channels();
    const int workers = omp_get_max_threads();
    for (auto _ : state) {
#pragma omp parallel for schedule(static, 1)
        for (int job = 0; job < workers; ++job) {
            int ticks = 0;
            progressStackDivertTicks(&ticks);
            std::vector<cv::Mat> ch = {input[0].clone(), input[1].clone(), input[2].clone()};
            KCFMatt::CompFBExtract(ch, 0, s.alpha);
            benchmark::DoNotOptimize(ch[0].data);
            progressStackDivertTicks(nullptr);
        }
    }
    state.counters["workers"] = workers;
}
BENCHMARK(BM_CompFBExtractEveryWorker)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();

// The extraction's steps at one size, each timed alone on the system of
// the hair scene: the normal matrix's triangle and the channel solves.
struct FbSystem {
    fbsystem::CsrMatrix a, at;
    std::vector<float> y[3];
    explicit FbSystem(int side) {
        using namespace fbsystem;
        Scene s(side);
        const int n = side * side;
        const std::vector<float> unit = alphaToUnit(s.alpha.data, int(s.alpha.step[0]), side, side);
        const std::vector<float> masks = bandMasks(unit.data(), side, side);
        const std::vector<float> diffs = maskedDifferences(unit.data(), masks.data(), side, side);
        Weights w;
        smoothnessWeights(unit.data(), masks.data(), diffs.data(), n, w);
        dataWeights(unit.data(), n, w);
        const CsrMatrix g = differenceMatrix(masks.data(), side, side);
        int info = 0;
        a = systemMatrix(unit.data(), w, weightedRows(w.smoothF.data(), g, info),
                         weightedRows(w.smoothB.data(), g, info));
        transpose(a, at);
        std::vector<float> b(size_t(11) * n), channel(n);
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < n; ++i) channel[i] = float(s.image.data[4 * i + c]);
            rightHandSide(unit.data(), w, channel.data(), n, b.data());
            y[c].resize(size_t(2) * n);
            kvsparse::scsrgemv('N', at.rows, at.values.data(), at.rowStart.data(), at.columns.data(), b.data(),
                               y[c].data());
        }
    }
};

// The triangle of the normal matrix; 1: on one worker, 2: over the kit's
// workers. (Mode 0, the whole product then its triangle, was the form
// before; its figures are in bench/README.md.)
void BM_FbNormalTriangle(benchmark::State& state) {
    const FbSystem sys(int(state.range(0)));
    const int mode = int(state.range(1));
    const int savedWorkers = kvsparse::threadCount();
    if (mode == 1) kvsparse::setThreadCount(1);
    for (auto _ : state) {
        int info = 0;
        const fbsystem::CsrMatrix u = fbsystem::normalUpperTriangle(sys.at, sys.a, info);
        benchmark::DoNotOptimize(u.values.data());
    }
    kvsparse::setThreadCount(savedWorkers);
}
BENCHMARK(BM_FbNormalTriangle)
    ->Args({80, 1})
    ->Args({80, 2})
    ->Args({320, 1})
    ->Args({320, 2})
    ->Unit(benchmark::kMillisecond);

// The three channels' solves on one factor: 0 one after another, 1 at once,
// 2 at once inside an inactive construct (a batch's lone cell), where the
// runtime starts the team's threads afresh.
void BM_FbChannelSolves(benchmark::State& state) {
    const FbSystem sys(int(state.range(0)));
    const int mode = int(state.range(1));
    const bool atOnce = mode != 0;
    int info = 0;
    fbsystem::CsrMatrix u = fbsystem::normalUpperTriangle(sys.at, sys.a, info);
    fbsystem::addRidge(u, fbsystem::kRidge);
    kvsparse::DirectSolverHandle handle;
    int iparm[kvsparse::kDirectParamCount] = {};
    iparm[0] = 1;
    iparm[7] = 2;
    iparm[9] = 8;
    iparm[27] = 1;
    int error = 0;
    for (int phase : {11, 22})
        kvsparse::runDirectSolver(handle, 1, 1, -2, phase, u.rows, u.values.data(), u.rowStart.data(), u.columns.data(),
                                  nullptr, 1, iparm, 0, nullptr, nullptr, &error);
    std::vector<float> x[3];
    for (auto& v : x) v.resize(size_t(u.rows));
    std::vector<float> y[3] = {sys.y[0], sys.y[1], sys.y[2]};
    auto solveAll = [&] {
#pragma omp parallel for num_threads(3) if (atOnce)
        for (int c = 0; c < 3; ++c) {
            int own[kvsparse::kDirectParamCount];
            std::copy(iparm, iparm + kvsparse::kDirectParamCount, own);
            int err = 0;
            kvsparse::runDirectSolver(handle, 1, 1, -2, 33, u.rows, u.values.data(), u.rowStart.data(),
                                      u.columns.data(), nullptr, 1, own, 0, y[c].data(), x[c].data(), &err);
        }
    };
    for (auto _ : state) {
        if (mode == 2) {
#pragma omp parallel if (false)
            solveAll();
        } else {
            solveAll();
        }
        benchmark::DoNotOptimize(x[0].data());
    }
    kvsparse::runDirectSolver(handle, 1, 1, -2, -1, u.rows, nullptr, nullptr, nullptr, nullptr, 1, iparm, 0, nullptr,
                              nullptr, &error);
}
BENCHMARK(BM_FbChannelSolves)
    ->Args({80, 0})
    ->Args({80, 1})
    ->Args({80, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
