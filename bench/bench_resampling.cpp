// Speed of the resampling on the compute's hot path: halving, guided
// doubling, a three-level pyramid round trip and the cubic resize.
#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core.hpp>
#include <random>

#include "core/downsample.h"
#include "core/image_pyramid.h"
#include "core/resize_nx.h"
#include "core/upsample.h"
#include "platform/primitives/resize_sqr_pixel.h"
#include "support/peak_memory.h"

namespace {

using Plane = IMG<uchar, 1>;

// Fills the plane's region row by row through roiRow, so any padding between rows is left alone.
// The same seed and size always give the same picture, which keeps runs comparable.
void fillPlane(Plane& p, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < p.roiHeight; ++y)
        for (int x = 0; x < p.roiWidth; ++x) p.roiRow(y)[x] = uchar(rng() & 0xFF);
}

void BM_Downsample(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    const bool filtered = state.range(1) != 0;
    // Halves are rounded up so that an odd last row or column still has a coarse pixel: 1000 x 750
    // gives 500 x 375, and a height of 375 would give 188.
    GIMG<uchar> src(w, h), dst((w + 1) / 2, (h + 1) / 2);
    fillPlane(src, 1);
    for (auto _ : state) {
        CDnsampleKV2X(src, dst, filtered);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_Downsample)->ArgsProduct({{1000, 4000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_GuidedUpsample(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    // The coarse plane has the size that halving the fine one gives, and the three guides match
    // the fine plane pixel for pixel.
    GIMG<uchar> coarse((w + 1) / 2, (h + 1) / 2), fine(w, h), g0(w, h), g1(w, h), g2(w, h);
    fillPlane(coarse, 2);
    fillPlane(g0, 3);
    fillPlane(g1, 4);
    fillPlane(g2, 5);
    // The doubling works on arrays of planes, so the single plane is passed as an array of one,
    // with the counts 1 and 3 given in the call.
    const Plane* c[] = {&coarse};
    Plane* f[] = {&fine};
    const Plane* g[] = {&g0, &g1, &g2};
    for (auto _ : state) {
        CUpSampleKV2X(c, f, 1, g, 3, 9.0f);
        benchmark::DoNotOptimize(fine.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_GuidedUpsample)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Build three levels, then bring the alpha back down to level 0.
void BM_PyramidRoundTrip(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    GIMG<uchar> c0(w, h), c1(w, h), c2(w, h), trimap(w, h), alpha(w, h);
    for (Plane* p : {static_cast<Plane*>(&c0), static_cast<Plane*>(&c1), static_cast<Plane*>(&c2),
                     static_cast<Plane*>(&trimap), static_cast<Plane*>(&alpha)})
        fillPlane(*p, 6);
    GIMG<uchar>* colour[3] = {&c0, &c1, &c2};
    // Reset after the input planes are filled. They are still resident, so the peak includes them
    // along with the pyramid's levels.
    resetPeakResident();
    for (auto _ : state) {
        // A new pyramid for each pass, so allocating and freeing its levels is part of the time.
        ImagePyramid p;
        p.build(colour, &trimap, &alpha, 3);
        // From the coarsest level down, since each step needs the alpha the step before it brought
        // to that level; the call for level 1 ends at level 0.
        for (int l = 3; l >= 1; --l) p.upsampleLevel(l);
        p.release();
    }
    state.counters["peakMiB"] = double(peakResidentBytes()) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_PyramidRoundTrip)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The colour recovery's use: shrink a four-channel picture and bring it back.
void BM_ResizeNXCubic(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    // The divisions truncate: a width of 1000 gives 250 x 187 from 1000 x 750, so the vertical
    // ratio is slightly over 4. A width of 4000 divides evenly to 1000 x 750.
    cv::Mat big(h, w, CV_8UC4), small(h / 4, w / 4, CV_8UC4);
    cv::randu(big, 0, 255);
    for (auto _ : state) {
        resizeNX(big, small, 0, 0, kvp::kInterCubic);
        // Writes back into the source picture, so the next pass shrinks an already smoothed one;
        // its size stays the same.
        resizeNX(small, big, 0, 0, kvp::kInterCubic);
        benchmark::DoNotOptimize(big.data);
    }
    // Counts the large picture's pixels once per round trip, though both directions are timed.
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_ResizeNXCubic)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
