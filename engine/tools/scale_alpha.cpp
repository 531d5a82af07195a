#include "tools/scale_alpha.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <omp.h>

#include <opencv2/imgproc.hpp>

#include "core/img.h"
#include "kv_tools.h"
#include "tools/team_rows.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

constexpr int kFullRange = 255;
constexpr int kGainNumerator = 255 * 32;  // gain in 1/32 units
constexpr int kGainScale = 5;             // divide by 2^5 = 32
constexpr int kMaxGain = 255;
// Preview feather: k = 20 * feather.
constexpr float kPreviewFeatherUnit = 20.0f;
// Otherwise k = (min side / 20) * feather, within 1..200.
constexpr int kSideDivisor = 20;
constexpr int kMaxFeatherRadius = 200;
// Keeps 2k + 1 inside int for absurd feathers; far beyond any picture.
constexpr float kFeatherRadiusCeiling = float(1 << 24);

// The kit's scaled subtract and multiply depend only on the byte, so they run
// once over the 256 possible values and the plane takes the result by table.
void applyLevels(uint8_t* matte, int step, int width, int height, uint8_t high, uint8_t low) {
    GIMG<uchar> table(256, 1);
    for (int v = 0; v < 256; ++v) table.data[v] = uchar(v);
    table.imgSubC(low, table, 0);
    table.imgMulC(uchar(levelsGain(high, low)), table, kGainScale);
    const uchar* lut = table.data;
#pragma omp parallel for schedule(static) if (worthTeam(width, height))
    for (int y = 0; y < height; ++y) {
        uint8_t* m = matte + ptrdiff_t(y) * step;
        for (int x = 0; x < width; ++x) m[x] = lut[m[x]];
    }
}

// The box filter runs on horizontal strips in parallel. Each strip is a view
// into the whole source, so the library reads its real neighbour rows and
// replicates only at the plane's edges: the result equals one whole-plane
// filter.
void boxFilterStrips(const cv::Mat& src, cv::Mat& dst, int k) {
    const int strips = std::max(1, std::min(omp_get_max_threads(), src.rows));
    bool failed = false;
#pragma omp parallel for schedule(static) reduction(|| : failed) if (worthTeam(src.cols, src.rows))
    for (int i = 0; i < strips; ++i) {
        const int y0 = int(int64_t(src.rows) * i / strips), y1 = int(int64_t(src.rows) * (i + 1) / strips);
        if (y0 == y1) continue;
        try {
            cv::Mat out = dst.rowRange(y0, y1);
            cv::boxFilter(src.rowRange(y0, y1), out, -1, cv::Size(2 * k + 1, 2 * k + 1), cv::Point(-1, -1), true,
                          cv::BORDER_REPLICATE);
        } catch (...) {
            failed = true;
        }
    }
    if (failed) throw "box filter failed";
}

void applyEdgeShift(cv::Mat& plane, int shift) {
    // Past twice the plane's size every pixel already sees the whole plane,
    // so a larger window gives the same result; this keeps the kernel small.
    const int64_t wanted = shift > 0 ? int64_t(shift) : -int64_t(shift);
    const int side = int(std::min<int64_t>(wanted, 2 * int64_t(std::max(plane.cols, plane.rows)) + 1));
    const cv::Mat kernel = cv::Mat::ones(side, side, CV_8U);
    if (shift > 0)
        cv::dilate(plane, plane, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    else cv::erode(plane, plane, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
}

// The plane takes the result; with the marks protected, a pixel marked
// before the change gets its mark back and every other pixel keeps its new
// value as a computed one (bit 0 clear).
void storeResult(uint8_t* matte, int step, const uint8_t* result, int resultStep, const GIMG<uchar>* before, int width,
                 int height) {
#pragma omp parallel for schedule(static) if (worthTeam(width, height))
    for (int y = 0; y < height; ++y) {
        uint8_t* m = matte + ptrdiff_t(y) * step;
        const uint8_t* r = result + ptrdiff_t(y) * resultStep;
        if (!before) {
            if (r != m) std::memcpy(m, r, size_t(width));
            continue;
        }
        const uint8_t* b = before->row(y);
#pragma omp simd
        for (int x = 0; x < width; ++x) m[x] = (b[x] & 1) ? b[x] : uint8_t(r[x] & 0xFE);
    }
}

}  // namespace

void copyMatte(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height) {
#pragma omp parallel for schedule(static) if (worthTeam(width, height))
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + ptrdiff_t(y) * dstStep, src + ptrdiff_t(y) * srcStep, size_t(width));
}

bool levelsApply(const MatteAdjust& a) {
    const int range = int(a.levelHigh) - int(a.levelLow);
    return range != kFullRange && range > 0;
}

bool isIdentity(const MatteAdjust& a) { return !levelsApply(a) && a.edgeShift == 0 && !(a.feather > 0.0f); }

int levelsGain(uint8_t high, uint8_t low) {
    const int range = int(high) - int(low);
    if (range <= 0) return kMaxGain;
    return std::min(kMaxGain, kGainNumerator / range);
}

int featherRadius(const MatteAdjust& a, int width, int height, bool onlyComputed) {
    if (!(a.feather > 0.0f)) return 0;
    const bool preview = int(a.levelHigh) - int(a.levelLow) == kFullRange && !onlyComputed;
    // A window wider than the matte would only cost memory (a box filter
    // tens of millions of pixels wide for a large feather on a small matte).
    const float widest = float(std::max(width, height));
    if (preview) {
        const float k = std::min({kPreviewFeatherUnit * a.feather, kFeatherRadiusCeiling, widest});
        return std::max(1, int(k));
    }
    // A matte shorter than the divisor gives 0 x feather: 0, never NaN, as
    // the feather is finite here.
    const float k = std::min(float(std::min(width, height) / kSideDivisor) * a.feather, kFeatherRadiusCeiling);
    return std::clamp(int(k), 1, std::min(kMaxFeatherRadius, std::max(width, height)));
}

void requireFiniteFeather(float feather) {
    if (!std::isfinite(feather)) throw BadArgument{"feather not finite"};
}

void scaleAlphaPlane(uint8_t* matte, int step, int width, int height, const MatteAdjust& a, bool onlyComputed) {
    if (width <= 0 || height <= 0 || isIdentity(a)) return;
    std::unique_ptr<GIMG<uchar>> before;
    if (onlyComputed) {
        before = std::make_unique<GIMG<uchar>>(width, height);
        copyMatte(matte, step, before->data, before->step, width, height);
    }
    if (levelsApply(a)) applyLevels(matte, step, width, height, a.levelHigh, a.levelLow);
    cv::Mat m(height, width, CV_8UC1, matte, size_t(step));
    if (a.edgeShift != 0) applyEdgeShift(m, a.edgeShift);
    const uint8_t* result = matte;
    int resultStep = step;
    std::unique_ptr<GIMG<uchar>> blurred;
    if (const int k = featherRadius(a, width, height, onlyComputed); k > 0) {
        blurred = std::make_unique<GIMG<uchar>>(width, height);
        cv::Mat out(height, width, CV_8UC1, blurred->data, size_t(blurred->step));
        boxFilterStrips(m, out, k);
        result = blurred->data;
        resultStep = blurred->step;
    }
    if (before || result != matte) storeResult(matte, step, result, resultStep, before.get(), width, height);
}

}  // namespace kvtools

KV_API int kvScaleAlpha(unsigned char* matte, int step, int width, int height, unsigned char levelHi,
                        unsigned char levelLo, float feather, int edgeShift, int onlyComputed) {
    return kvtools::runGuarded("kvScaleAlpha", [&] {
        kvtools::requireFiniteFeather(feather);
        if (width <= 0 || height <= 0) return 1;
        kvtools::requirePlane(matte, step, width, 1);
        kvtools::scaleAlphaPlane(matte, step, width, height, {levelHi, levelLo, feather, edgeShift}, onlyComputed != 0);
        return 1;
    });
}
