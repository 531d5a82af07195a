#include "core/bilateral_rgb.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/primitives/rounding.h"

namespace {

const uchar* at(const uchar* origin, int step, int x, int y) { return origin + ptrdiff_t(y) * step + x; }
uchar* at(uchar* origin, int step, int x, int y) { return origin + ptrdiff_t(y) * step + x; }

// One neighbour offset with its weight for every guide distance: the range
// weight scaled by the spatial factor on 128, rounded half to even and
// saturated, as the 8-bit multiply by a constant gives it.
struct Offset {
    int dx = 0, dy = 0;
    std::array<uint8_t, 256> weight{};
};

std::vector<Offset> neighbourOffsets(int r, const uchar rangeTable[256], float spatialSigma) {
    std::vector<Offset> offsets;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            if (dx == 0 && dy == 0) continue;
            Offset o;
            o.dx = dx;
            o.dy = dy;
            const int64_t factor = kvbilateral::spatialFactor(dx, dy, spatialSigma);
            for (int k = 0; k < 256; ++k)
                o.weight[size_t(k)] = kvp::saturateTo<uint8_t>(kvp::scaleRoundHalfEven(rangeTable[k] * factor, 7));
            offsets.push_back(o);
        }
    return offsets;
}

struct FilterInput {
    int iw = 0, ih = 0, r = 0;
    const uchar* const* planes = nullptr;
    int step = 0, count = 0;
    const uchar* const* guide = nullptr;
    int guideStep = 0, guideCount = 0;
    float eps = 0.0f;
};

// Per-worker row sums: the neighbours' weighted values and weights are whole
// numbers below 2^24 (at most 48 offsets of 255 x 255), so integers hold them
// exactly and their float conversion equals any float summation order.
struct RowSums {
    std::vector<int32_t> weight;
    std::vector<int32_t> value[kBilateralMaxPlanes];
    std::vector<uint8_t> distance;
    explicit RowSums(int iw, int count) : weight(size_t(iw)), distance(size_t(iw)) {
        for (int j = 0; j < count; ++j) value[j].resize(size_t(iw));
    }
};

void sumNeighbours(const FilterInput& in, const std::vector<Offset>& offsets, int y, RowSums& sums) {
    const int r = in.r;
    std::fill(sums.weight.begin(), sums.weight.end(), 0);
    for (int j = 0; j < in.count; ++j) std::fill(sums.value[j].begin(), sums.value[j].end(), 0);
    uint8_t* dist = sums.distance.data();
    for (const Offset& o : offsets) {
        const uchar* g0 = at(in.guide[0], in.guideStep, r, r + y);
        const uchar* n0 = at(in.guide[0], in.guideStep, r + o.dx, r + y + o.dy);
        for (int x = 0; x < in.iw; ++x) dist[x] = uint8_t(std::abs(int(n0[x]) - int(g0[x])));
        for (int c = 1; c < in.guideCount; ++c) {
            const uchar* gc = at(in.guide[c], in.guideStep, r, r + y);
            const uchar* nc = at(in.guide[c], in.guideStep, r + o.dx, r + y + o.dy);
            for (int x = 0; x < in.iw; ++x)
                dist[x] = uint8_t(std::min(255, dist[x] + std::abs(int(nc[x]) - int(gc[x]))));
        }
        for (int x = 0; x < in.iw; ++x) dist[x] = o.weight[dist[x]];
        int32_t* ws = sums.weight.data();
        for (int x = 0; x < in.iw; ++x) ws[x] += dist[x];
        for (int j = 0; j < in.count; ++j) {
            const uchar* n = at(in.planes[j], in.step, r + o.dx, r + y + o.dy);
            int32_t* acc = sums.value[j].data();
            for (int x = 0; x < in.iw; ++x) acc[x] += int32_t(dist[x]) * int32_t(n[x]);
        }
    }
}

// The float steps of the weighted mean, in the order that fixes its bytes:
// (sum + eps * own) * (1 / (weights + eps)), rounded half to even.
void writeRow(const FilterInput& in, const RowSums& sums, int y, uchar* const* out, size_t outStep) {
    const int r = in.r;
    for (int x = 0; x < in.iw; ++x) {
        const float weights = float(sums.weight[size_t(x)]) + in.eps;
        // With a regulariser of 0 or below a pixel without similar neighbours
        // would divide 0 by 0: it keeps its own value instead.
        const bool keepOwn = !(in.eps > 0.0f) && !(weights > 0.0f);
        const float inverse = keepOwn ? 1.0f : 1.0f / weights;
        for (int j = 0; j < in.count; ++j) {
            const float own = float(at(in.planes[j], in.step, r + x, r + y)[0]);
            const float sum = keepOwn ? own : float(sums.value[j][size_t(x)]) + own * in.eps;
            out[j][size_t(y) * outStep + size_t(x)] = kvp::roundSaturate<uint8_t>(sum * inverse);
        }
    }
}

}  // namespace

namespace kvbilateral {

void buildRangeTable(float rangeSigma, uchar table[256]) {
    const double sigma = rangeSigma;
#pragma omp parallel for schedule(static)
    for (int k = 0; k < 256; ++k) {
        // Identical colours weigh fully whatever the sigma (0/0 would be NaN).
        const double d = k == 0 ? 0.0 : double(k) / sigma;
        const double v = 255.0 * std::exp(-3.0 * d * d);
        table[k] = std::isfinite(v) && v > 0.0 ? uchar(std::min(255.0, std::trunc(v))) : uchar(0);
    }
}

uchar spatialFactor(int dx, int dy, float spatialSigma) {
    const float e = std::exp(-float(dx * dx + dy * dy) / (2.0f * spatialSigma * spatialSigma));
    const float q = 128.0f * e;
    if (!(q >= 0.0f)) return 0;
    return uchar(int(q) & 0xFF);
}

}  // namespace kvbilateral

// Below this many pixels waking the workers costs more than the filter.
constexpr int64_t kParallelPixels = 16384;

int CBLFRGB(int width, int height, uchar* const* planes, int step, int count, const uchar* const* guide, int guideStep,
            int guideCount, int radius, float rangeSigma, float spatialSigma, float regulariser) {
    if (radius < 1 || radius > 3) return 0;
    const int iw = width - 2 * radius;
    const int ih = height - 2 * radius;
    if (iw < 2 || ih < 2) return 0;
    // A fifth plane would have no accumulator: refuse rather than overrun.
    if (count < 0 || count > kBilateralMaxPlanes || guideCount < 1) return 0;

    FilterInput in;
    in.iw = iw;
    in.ih = ih;
    in.r = radius;
    in.planes = planes;
    in.step = step;
    in.count = count;
    in.guide = guide;
    in.guideStep = guideStep;
    in.guideCount = guideCount;
    in.eps = 255.0f * regulariser;

    uchar rangeTable[256];
    kvbilateral::buildRangeTable(rangeSigma, rangeTable);
    const std::vector<Offset> offsets = neighbourOffsets(radius, rangeTable, spatialSigma);

    // Results wait in an 8-bit work image (the rows below still read the
    // originals); the per-worker row sums are made before the parallel loop
    // so that nothing is allocated inside it.
    const bool parallel = int64_t(iw) * ih >= kParallelPixels;
    const int workers = parallel ? std::max(1, omp_get_max_threads()) : 1;
    std::vector<RowSums> sums;
    sums.reserve(size_t(workers));
    for (int t = 0; t < workers; ++t) sums.emplace_back(iw, count);
    GIMG<uchar> results(iw, ih * std::max(count, 1));
    const size_t outStep = size_t(results.step);
    uchar* out[kBilateralMaxPlanes] = {};
    for (int j = 0; j < count; ++j) out[j] = results.data + size_t(j) * outStep * size_t(ih);

#pragma omp parallel num_threads(workers) if (parallel)
    {
        RowSums& mine = sums[size_t(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int y = 0; y < ih; ++y) {
            sumNeighbours(in, offsets, y, mine);
            writeRow(in, mine, y, out, outStep);
        }
#pragma omp for schedule(static)
        for (int y = 0; y < ih; ++y)
            for (int j = 0; j < count; ++j)
                std::copy_n(out[j] + size_t(y) * outStep, iw, at(planes[j], step, radius, radius + y));
    }
    return 1;
}
