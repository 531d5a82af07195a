// Speed of the display converters: direct and scaled host-picture
// conversion, and the ICC step over a finished display image.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/icc_convert.h"
#include "kv_convert.h"
#include "tests/support/icc_profile_bytes.h"

namespace {

// Runs the two converters on seeded random pictures of 4:3 shape and reports milliseconds and
// pixels per second. Buffers, records and profile bytes are all made before the timed loop, so the
// loop holds the conversion call alone. Samples here run from 0 to 32768 inclusive, hence the odd
// modulus of 32769.
std::vector<uint16_t> randomSamples(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    for (auto& s : v) s = uint16_t(rng() % 32769);
    return v;
}

void BM_PlanarDisplay16(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    const float scale = float(state.range(1)) / 100.0f;
    std::vector<uint16_t> planes[3];
    void* ptrs[3];
    for (int c = 0; c < 3; ++c) {
        planes[c] = randomSamples(size_t(w) * h, uint32_t(c + 1));
        ptrs[c] = planes[c].data();
    }
    // The record points at ptrs, which points into planes, so both have to outlive the loop. The
    // row step is in bytes: two per sample.
    PlanarPSImage rec{3, ptrs, 2 * w, w, h};
    // One more than the truncated size: a width of 1000 at 50 percent gives 501 x 376, and the
    // output step of 4 * ow follows it.
    const int ow = int(w * double(scale)) + 1, oh = int(h * double(scale)) + 1;
    std::vector<uint8_t> out(size_t(4) * ow * oh);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlanarPSImage2QImage(&rec, out.data(), 4 * ow, ow, oh, scale));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_PlanarDisplay16)->ArgsProduct({{1000, 4000}, {100, 50}})->Unit(benchmark::kMillisecond);

void BM_IccDisplay(benchmark::State& state) {
    const int w = int(state.range(0)), h = w * 3 / 4;
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    const std::vector<unsigned char> bytes = kvtest::rgbProfileBytes(primaries, 2.2);

    std::vector<uint8_t> image(size_t(4) * w * h);
    std::mt19937 rng(7);
    for (auto& b : image) b = uint8_t(rng());
    // The same buffer goes in on each pass without a refill, so a later pass sees what the earlier
    // one left in it.
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            iccConvertQImage(bytes.data(), int(bytes.size()), nullptr, 0, image.data(), 4 * w, w, h));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}
BENCHMARK(BM_IccDisplay)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
