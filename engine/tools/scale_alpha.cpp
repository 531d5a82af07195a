#include "tools/scale_alpha.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <opencv2/imgproc.hpp>

#include "core/img.h"
#include "kv_tools.h"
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

void applyLevels(GIMG<uchar>& plane, uint8_t high, uint8_t low) {
    plane.imgSubC(low, plane, 0);
    plane.imgMulC(uint8_t(levelsGain(high, low)), plane, kGainScale);
}

void applyEdgeShift(cv::Mat& plane, int shift) {
    // Past twice the plane's size every pixel already sees the whole plane,
    // so a larger window gives the same result; this keeps the kernel small.
    const int64_t wanted = shift > 0 ? int64_t(shift) : -int64_t(shift);
    const int side = int(std::min<int64_t>(wanted, 2 * int64_t(std::max(plane.cols, plane.rows)) + 1));
    const cv::Mat kernel = cv::Mat::ones(side, side, CV_8U);
    if (shift > 0)
        cv::dilate(plane, plane, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    else
        cv::erode(plane, plane, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
}

// A pixel marked before the change gets its mark back; every other pixel
// keeps its new value as a computed one (bit 0 clear).
void restoreMarks(uint8_t* matte, int step, const GIMG<uchar>& before, int width, int height) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        uint8_t* m = matte + ptrdiff_t(y) * step;
        const uint8_t* b = before.row(y);
        for (int x = 0; x < width; ++x) m[x] = (b[x] & 1) ? b[x] : uint8_t(m[x] & 0xFE);
    }
}

}  // namespace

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
    if (preview) {
        const float k = std::min(kPreviewFeatherUnit * a.feather, kFeatherRadiusCeiling);
        return std::max(1, int(k));
    }
    const float k = std::min(float(std::min(width, height) / kSideDivisor) * a.feather, kFeatherRadiusCeiling);
    return std::clamp(int(k), 1, kMaxFeatherRadius);
}

void scaleAlphaPlane(uint8_t* matte, int step, int width, int height, const MatteAdjust& a, bool onlyComputed) {
    if (width <= 0 || height <= 0 || isIdentity(a)) return;
    GIMG<uchar> plane(width, height, matte, step);
    std::unique_ptr<GIMG<uchar>> before;
    if (onlyComputed) {
        before = std::make_unique<GIMG<uchar>>(width, height);
        before->status = kvp::copy8u(matte, step, before->data, before->step, {width, height});
    }
    {
        if (levelsApply(a)) applyLevels(plane, a.levelHigh, a.levelLow);
        cv::Mat m(height, width, CV_8UC1, matte, size_t(step));
        if (a.edgeShift != 0) applyEdgeShift(m, a.edgeShift);
        if (const int k = featherRadius(a, width, height, onlyComputed); k > 0)
            cv::boxFilter(m, m, -1, cv::Size(2 * k + 1, 2 * k + 1), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        if (before) restoreMarks(matte, step, *before, width, height);
    }
}

}  // namespace kvtools

KV_API int kvScaleAlpha(unsigned char* matte, int step, int width, int height, unsigned char levelHi,
                        unsigned char levelLo, float feather, int edgeShift, int onlyComputed) {
    return kvtools::runGuarded("kvScaleAlpha", [&] {
        if (width <= 0 || height <= 0) return 1;
        kvtools::requirePlane(matte, step, width, 1);
        kvtools::scaleAlphaPlane(matte, step, width, height, {levelHi, levelLo, feather, edgeShift},
                                 onlyComputed != 0);
        return 1;
    });
}
