// Whole-picture compute (high quality, quick mode off) on synthetic pictures
// of 1, 4 and 12 megapixels with an unknown band of 10-20 % of the pixels:
// time per compute and peak resident memory; the lower quality at 12 MP.
// Also a region compute, as the editor runs one for a selection, of
// 1000 x 1000 pixels in the 12 MP picture.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <cstring>
#include <functional>
#include <map>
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

// The caller's planes for one benchmark: the composite's picture, a colour
// buffer, and a trimap reset to the composite's before every compute.
struct ComputeBuffers {
    explicit ComputeBuffers(const kvsynth::Composite& c)
        : composite(c), trimap(c.trimap.size()), backup(c.trimap), image(c.bgra), colour(c.bgra) {}

    KVPSStructMsk2 freshRecord() {
        std::memcpy(trimap.data(), composite.trimap.data(), trimap.size());
        return kvtest::packedRecord(composite.width, composite.height, image.data(), trimap.data(), backup.data(),
                                    colour.data());
    }

    const kvsynth::Composite& composite;
    std::vector<uint8_t> trimap, backup, image, colour;
};

// The benchmark's whole-picture computes on fresh trimaps. Resident memory
// just before the first compute (fixture and copies in place) against the
// peak over all computes: the growth is the compute's.
struct TimedComputes {
    int result = 0;
    uint64_t peak = 0;
    double computeMb = 0;
};

// shape: sets the record's region, when the computes are not of the whole
// picture.
TimedComputes timeComputes(benchmark::State& state, ComputeBuffers& buffers, int hiRes,
                           const std::function<void(KVPSStructMsk2&)>& shape = {}) {
    kvSetQuickMode(0);
    resetPeakResident();
    const uint64_t before = peakResidentBytes();
    TimedComputes t;
    for (auto _ : state) {
        state.PauseTiming();
        KVPSStructMsk2 rec = buffers.freshRecord();
        if (shape) shape(rec);
        state.ResumeTiming();

        t.result = kvKeepCutToAlpha(&rec, hiRes);
    }
    t.peak = peakResidentBytes();
    t.computeMb = double(t.peak - std::min(t.peak, before)) / (1024.0 * 1024.0);
    if (t.result != 1) state.SkipWithError("compute failed");
    return t;
}

// workers: OpenMP workers for the computes, 0 for the engine's default.
void runWholePictureCompute(benchmark::State& state, int workers, int hiRes = 1) {
    const int width = int(state.range(0)), height = int(state.range(1));
    const int defaultWorkers = omp_get_max_threads();
    if (workers > 0) omp_set_num_threads(workers);
    const Fixture& f = fixtureFor(width, height);
    const kvsynth::Composite& c = f.composite;
    ComputeBuffers buffers(c);
    const TimedComputes t = timeComputes(state, buffers, hiRes);
    omp_set_num_threads(defaultWorkers);
    const kvsynth::AlphaScore score = kvsynth::scoreAlpha(c, buffers.trimap.data(), width);
    state.counters["megapixels"] = double(width) * height / 1e6;
    state.counters["unknown_share"] = f.unknownShare;
    state.counters["peak_MB"] = double(t.peak) / (1024.0 * 1024.0);
    state.counters["compute_MB"] = t.computeMb;
    state.counters["mean_abs_err"] = score.meanAbs;
}

void BM_WholePictureCompute(benchmark::State& state) { runWholePictureCompute(state, 0); }

void BM_WholePictureComputeLowerQuality(benchmark::State& state) { runWholePictureCompute(state, 0, 0); }

// The quality harness's five scenes at 12 MP (its band and seed), lower
// quality: the compute alone, without the harness's copies of the planes.
constexpr kvsynth::Scene kScenes[] = {kvsynth::Scene::SoftEdge, kvsynth::Scene::Hair, kvsynth::Scene::TwoColour,
                                      kvsynth::Scene::WideBand, kvsynth::Scene::CloseColours};

const kvsynth::Composite& sceneComposite(int scene) {
    static std::map<int, kvsynth::Composite> cache;
    auto it = cache.find(scene);
    if (it == cache.end()) {
        constexpr int kWidth = 4000, kHeight = 3000, kBand = 36, kSeed = 1234;
        it = cache.emplace(scene, kvsynth::makeComposite(kScenes[scene], kWidth, kHeight, kBand, kSeed)).first;
    }
    return it->second;
}

void BM_LowerQualityScene(benchmark::State& state) {
    const int scene = int(state.range(0));
    const kvsynth::Composite& c = sceneComposite(scene);
    state.SetLabel(kvsynth::sceneName(kScenes[scene]));
    ComputeBuffers buffers(c);
    state.counters["compute_MB"] = timeComputes(state, buffers, 0).computeMb;
}

// Thread scaling: the same computes on a given number of workers.
void BM_WholePictureComputeWorkers(benchmark::State& state) { runWholePictureCompute(state, int(state.range(2))); }

// The side x side window, on a grid of quarter sides, holding the most
// COMPUTE pixels: where a user would select to recompute an edge.
void busiestWindow(const kvsynth::Composite& c, int side, int& x, int& y) {
    const int stride = side / 4;
    int64_t best = -1;
    x = y = 0;
    for (int top = 0; top + side <= c.height; top += stride)
        for (int left = 0; left + side <= c.width; left += stride) {
            int64_t count = 0;
            for (int yy = top; yy < top + side; ++yy) {
                const uint8_t* row = &c.trimap[size_t(yy) * c.width + left];
                for (int xx = 0; xx < side; ++xx) count += row[xx] == kvsynth::kCompute;
            }
            if (count > best) best = count, x = left, y = top;
        }
}

void BM_RegionCompute(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1)), side = int(state.range(2));
    const Fixture& f = fixtureFor(width, height);
    const kvsynth::Composite& c = f.composite;
    int left = 0, top = 0;
    busiestWindow(c, side, left, top);
    ComputeBuffers buffers(c);
    timeComputes(state, buffers, 1, [&](KVPSStructMsk2& rec) {
        rec.roiX = left;
        rec.roiY = top;
        rec.roiWidth = side;
        rec.roiHeight = side;
        rec.regionMode = 4;
    });
    int64_t unknown = 0;
    for (int yy = top; yy < top + side; ++yy)
        for (int xx = left; xx < left + side; ++xx) unknown += c.trimap[size_t(yy) * c.width + xx] == kvsynth::kCompute;
    state.counters["megapixels"] = double(width) * height / 1e6;
    state.counters["region_unknown_share"] = double(unknown) / (double(side) * side);
}

BENCHMARK(BM_WholePictureCompute)
    ->Args({1200, 840})   // 1 MP
    ->Args({2400, 1680})  // 4 MP
    ->Args({4200, 2900})  // 12 MP
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_WholePictureComputeLowerQuality)
    ->Args({4200, 2900})  // 12 MP
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_LowerQualityScene)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

BENCHMARK(BM_WholePictureComputeWorkers)
    ->ArgsProduct({{1200}, {840}, {1, 6}})
    ->Args({4200, 2900, 1})
    ->Args({4200, 2900, 6})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_RegionCompute)
    ->Args({4200, 2900, 1000})  // 12 MP picture, 1000 x 1000 region
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
