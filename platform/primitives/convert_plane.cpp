/*
 * Wraps the caller's two buffers in cv::Mat headers without copying them and lets convertTo write
 * straight into the destination.
 */
#include "platform/primitives/convert_plane.h"

#include <opencv2/core.hpp>

namespace kvp::detail {

Status convertPlane(const void* src, int srcStep, int srcDepth, void* dst, int dstStep, int dstDepth, Size roi,
                    int channels, double alpha, double beta) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (channels < 1 || channels > 4) return kErrBadArg;
    const size_t srcSample = CV_ELEM_SIZE1(srcDepth), dstSample = CV_ELEM_SIZE1(dstDepth);
    const size_t srcRow = srcSample * size_t(channels) * size_t(roi.width);
    const size_t dstRow = dstSample * size_t(channels) * size_t(roi.width);
    // The sign is tested first because the cast to size_t would turn a negative step into a huge
    // one that passes the row test.
    if (srcStep < 0 || dstStep < 0 || size_t(srcStep) < srcRow || size_t(dstStep) < dstRow ||
        size_t(srcStep) % srcSample != 0 || size_t(dstStep) % dstSample != 0)
        return kErrStep;
    const cv::Mat s(roi.height, roi.width, CV_MAKETYPE(srcDepth, channels), const_cast<void*>(src), size_t(srcStep));
    cv::Mat d(roi.height, roi.width, CV_MAKETYPE(dstDepth, channels), dst, size_t(dstStep));
    // d already has the size and type asked for, so convertTo keeps the caller's memory; with a
    // mismatch it would allocate its own and leave dst unchanged.
    s.convertTo(d, dstDepth, alpha, beta);
    return kOk;
}

}  // namespace kvp::detail
