/*
 * Runs OpenCV's erode, dilate and Gaussian blur so that pixels at the region's edge use their real
 * neighbours in the caller's plane. filterInside checks both planes, wraps the widened source,
 * filters it into a temporary and copies only the inner region to dst. The temporary is complete
 * before dst is written, so filtering in place works.
 */
#include "platform/primitives/morph_gauss_8u.h"

#include <opencv2/imgproc.hpp>

#include "platform/primitives/plane_loops.h"

namespace kvp {
namespace {

// The source region widened by `border` on every side, as one matrix over
// the caller's memory: the filter then sees real neighbours, never a made-up
// border.
cv::Mat widenedSource(const uint8_t* src, int srcStep, Size roi, int border) {
    // The cast only satisfies cv::Mat's constructor; the filters take this matrix as input and
    // write elsewhere.
    auto* origin = const_cast<uint8_t*>(src) - ptrdiff_t(border) * srcStep - border;
    // A 10 x 8 region with border 2 becomes 14 x 12, starting two rows up and two pixels left.
    return cv::Mat(roi.height + 2 * border, roi.width + 2 * border, CV_8UC1, origin, size_t(srcStep));
}

template <typename Filter>
Status filterInside(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int border, Filter filter) {
    if (Status s = detail::checkPlaneRow(src, srcStep, roi, 1); s != kOk) return s;
    if (Status s = detail::checkPlaneRow(dst, dstStep, roi, 1); s != kOk) return s;
    const cv::Mat wide = widenedSource(src, srcStep, roi, border);
    cv::Mat filtered;
    filter(wide, filtered);
    cv::Mat out(roi.height, roi.width, CV_8UC1, dst, size_t(dstStep));
    // Drops the outer band, where the filter had to use replicated values.
    filtered(cv::Rect(border, border, roi.width, roi.height)).copyTo(out);
    return kOk;
}

}  // namespace

Status filterMin3x3_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return filterInside(src, srcStep, dst, dstStep, roi, 1, [](const cv::Mat& in, cv::Mat& out) {
        cv::erode(in, out, cv::Mat::ones(3, 3, CV_8UC1), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    });
}

Status filterMax3x3_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return filterInside(src, srcStep, dst, dstStep, roi, 1, [](const cv::Mat& in, cv::Mat& out) {
        cv::dilate(in, out, cv::Mat::ones(3, 3, CV_8UC1), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    });
}

Status filterGauss5x5_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return filterInside(src, srcStep, dst, dstStep, roi, 2, [](const cv::Mat& in, cv::Mat& out) {
        // A sigma of 0 lets OpenCV choose its fixed kernel for this size.
        cv::GaussianBlur(in, out, cv::Size(5, 5), 0.0, 0.0, cv::BORDER_REPLICATE);
    });
}

}  // namespace kvp
