#include "platform/primitives/resize_linear_8u.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace kvp {
namespace {

int coverOneAxis(int srcLen, int dstLen, double factor) {
    if (!(factor > 0.0)) return 0;
    const double scaled = double(srcLen) * factor;
    if (!(scaled < double(dstLen))) return dstLen;              // also an infinite factor
    return std::clamp(int(std::nearbyint(scaled)), 1, dstLen);  // halves to even
}

// The source pixels one axis of the covered part reads. OpenCV's resize
// takes the factor as given only when it sizes its own output, so the
// source is cut to what the cover reads (plus the next pixel, which the
// last taps blend with) and the cover is cut from the result. Where every
// covered pixel reads one source pixel (a factor so large that all centres
// map before the first pixel, or so small that the picture shrinks below
// one pixel) that pixel alone is used and repeated.
struct AxisUse {
    int first = 0;        // first source pixel used
    int count = 0;        // source pixels used
    double factor = 1.0;  // factor handed to OpenCV
    bool single = false;  // one source pixel fills the whole cover
};

AxisUse axisUse(int srcLen, int coverLen, double factor) {
    if (!std::isfinite(factor) || factor >= 2.0 * coverLen) return {0, 1, 1.0, true};
    if (std::nearbyint(double(srcLen) * factor) < 1.0) return {srcLen - 1, 1, 1.0, true};
    const double needed = std::ceil(double(coverLen) / factor) + 1.0;
    const int count = needed < double(srcLen) ? int(needed) : srcLen;
    return {0, count, factor, false};
}

}  // namespace

Size scaledCover(Size srcSize, Size dstSize, double xFactor, double yFactor) {
    if (isEmpty(srcSize) || isEmpty(dstSize)) return {0, 0};
    const int w = coverOneAxis(srcSize.width, dstSize.width, xFactor);
    const int h = coverOneAxis(srcSize.height, dstSize.height, yFactor);
    if (w == 0 || h == 0) return {0, 0};
    return {w, h};
}

Status resizeLinear8u(const uint8_t* src, int srcStep, Size srcSize, uint8_t* dst, int dstStep, Size dstSize,
                      double xFactor, double yFactor) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(srcSize) || isEmpty(dstSize)) return kErrSize;
    if (srcStep < srcSize.width || dstStep < dstSize.width) return kErrStep;
    const Size cover = scaledCover(srcSize, dstSize, xFactor, yFactor);
    if (isEmpty(cover)) return kErrBadArg;

    const AxisUse ux = axisUse(srcSize.width, cover.width, xFactor);
    const AxisUse uy = axisUse(srcSize.height, cover.height, yFactor);
    const cv::Mat whole(srcSize.height, srcSize.width, CV_8U, const_cast<uint8_t*>(src), size_t(srcStep));
    const cv::Mat used = whole(cv::Rect(ux.first, uy.first, ux.count, uy.count));
    cv::Mat scaled;
    cv::resize(used, scaled, cv::Size(), ux.factor, uy.factor, cv::INTER_LINEAR);
    cv::Mat target(cover.height, cover.width, CV_8U, dst, size_t(dstStep));
    const cv::Mat reached = scaled(cv::Rect(0, 0, ux.single ? 1 : cover.width, uy.single ? 1 : cover.height));
    cv::repeat(reached, uy.single ? cover.height : 1, ux.single ? cover.width : 1, target);
    return kOk;
}

}  // namespace kvp
