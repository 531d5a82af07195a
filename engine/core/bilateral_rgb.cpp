#include "core/bilateral_rgb.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "platform/primitives/arith_32f.h"
#include "platform/primitives/arith_8u.h"
#include "platform/primitives/copy_set.h"
#include "platform/primitives/pixel_ops_8u.h"

namespace {

// Owns a varying number of work images. Every image is deleted even when one
// of them reports a broken guard row; the report comes once, afterwards.
template <typename T>
class WorkImages {
public:
    WorkImages() = default;
    WorkImages(const WorkImages&) = delete;
    WorkImages& operator=(const WorkImages&) = delete;

    ~WorkImages() noexcept(false) {
        bool broken = false;
        for (GIMG<T>* img : items_) {
            try {
                delete img;
            } catch (int) {
                broken = true;
            }
        }
        if (broken && std::uncaught_exceptions() == 0) throw int(ENGINE_THROW_GUARD_ROW);
    }

    GIMG<T>& add(int w, int h) {
        items_.push_back(nullptr);
        items_.back() = new GIMG<T>(w, h);
        return *items_.back();
    }

    GIMG<T>& operator[](size_t i) { return *items_[i]; }

private:
    std::vector<GIMG<T>*> items_;
};

const uchar* at(const uchar* origin, int step, int x, int y) { return origin + ptrdiff_t(y) * step + x; }
uchar* at(uchar* origin, int step, int x, int y) { return origin + ptrdiff_t(y) * step + x; }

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

int CBLFRGB(int width, int height, uchar* const* planes, int step, int count, const uchar* const* guide,
            int guideStep, int guideCount, int radius, float rangeSigma, float spatialSigma, float regulariser) {
    if (radius < 1 || radius > 3) return 0;
    const int iw = width - 2 * radius;
    const int ih = height - 2 * radius;
    if (iw < 2 || ih < 2) return 0;
    // A fifth plane would have no accumulator: refuse rather than overrun.
    if (count < 0 || count > kBilateralMaxPlanes || guideCount < 1) return 0;

    const int r = radius;
    const kvp::Size roi{iw, ih};
    const float eps = 255.0f * regulariser;

    WorkImages<float> floats;
    GIMG<float>& weightSum = floats.add(iw, ih);
    GIMG<float>& scratch = floats.add(iw, ih);
    GIMG<float>* acc[kBilateralMaxPlanes] = {};
    for (int j = 0; j < count; ++j) acc[j] = &floats.add(iw, ih);

    // The neighbours' sums are whole numbers below 2^24 (at most 48 offsets
    // of 255 x 255), so float adds them exactly in any order; the regulariser
    // terms join once at the end. The workers' order in the critical section
    // then cannot change the result.
    kvp::set32f(0.0f, weightSum.roi, weightSum.step, roi);
    for (int j = 0; j < count; ++j) kvp::set32f(0.0f, acc[j]->roi, acc[j]->step, roi);

    uchar rangeTable[256];
    kvbilateral::buildRangeTable(rangeSigma, rangeTable);

    // One pair of 8-bit scratch images per worker, made before the parallel
    // loop so that nothing is allocated inside it.
    const int rows = 2 * r + 1;
    const int workers = std::max(1, std::min(omp_get_max_threads(), rows));
    WorkImages<uchar> bytes;
    for (int t = 0; t < 2 * workers; ++t) bytes.add(iw, ih);

    const uchar* g0 = at(guide[0], guideStep, r, r);
#pragma omp parallel for schedule(static) num_threads(workers)
    for (int row = 0; row < rows; ++row) {
        const int dy = row - r;
        const int t = omp_get_thread_num();
        GIMG<uchar>& dist = bytes[size_t(2 * t)];
        GIMG<uchar>& diff = bytes[size_t(2 * t + 1)];
        for (int dx = -r; dx <= r; ++dx) {
            if (dx == 0 && dy == 0) continue;
            kvp::absDiff8u(at(guide[0], guideStep, r + dx, r + dy), guideStep, g0, guideStep, dist.roi, dist.step, roi);
            for (int c = 1; c < guideCount; ++c) {
                kvp::absDiff8u(at(guide[c], guideStep, r + dx, r + dy), guideStep, at(guide[c], guideStep, r, r),
                               guideStep, diff.roi, diff.step, roi);
                kvp::add8uInPlace(diff.roi, diff.step, dist.roi, dist.step, roi, 0);
            }
            kvp::lut8uInPlace(rangeTable, dist.roi, dist.step, roi);
            kvp::mulC8uInPlace(kvbilateral::spatialFactor(dx, dy, spatialSigma), dist.roi, dist.step, roi, 7);
#pragma omp critical(kv_bilateral_accumulate)
            {
                for (int j = 0; j < count; ++j)
                    kvp::addProduct8u32f(dist.roi, dist.step, at(planes[j], step, r + dx, r + dy), step, acc[j]->roi,
                                         acc[j]->step, roi);
                kvp::convert8u32f(dist.roi, dist.step, scratch.roi, scratch.step, roi);
                kvp::add32fInPlace(scratch.roi, scratch.step, weightSum.roi, weightSum.step, roi);
            }
        }
    }

    for (int j = 0; j < count; ++j) {
        kvp::convert8u32f(at(planes[j], step, r, r), step, scratch.roi, scratch.step, roi);
        kvp::mulC32fInPlace(eps, scratch.roi, scratch.step, roi);
        kvp::add32fInPlace(scratch.roi, scratch.step, acc[j]->roi, acc[j]->step, roi);
    }
    kvp::set32f(eps, scratch.roi, scratch.step, roi);
    kvp::add32fInPlace(scratch.roi, scratch.step, weightSum.roi, weightSum.step, roi);

    kvp::set32f(1.0f, scratch.roi, scratch.step, roi);
    kvp::div32fInPlace(weightSum.roi, weightSum.step, scratch.roi, scratch.step, roi);

    // With a regulariser of 0 or below a pixel without similar neighbours
    // would divide 0 by 0: it keeps its own value instead.
    if (!(eps > 0.0f)) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < ih; ++y) {
            const float* a = weightSum.roiRow(y);
            float* inv = scratch.roiRow(y);
            for (int x = 0; x < iw; ++x) {
                if (a[x] > 0.0f) continue;
                inv[x] = 1.0f;
                for (int j = 0; j < count; ++j) acc[j]->roiRow(y)[x] = float(at(planes[j], step, r + x, r + y)[0]);
            }
        }
    }

#pragma omp parallel for schedule(static)
    for (int j = 0; j < count; ++j) {
        kvp::mul32fInPlace(scratch.roi, scratch.step, acc[j]->roi, acc[j]->step, roi);
        kvp::convert32f8u(acc[j]->roi, acc[j]->step, at(planes[j], step, r, r), step, roi);
    }
    return 1;
}
