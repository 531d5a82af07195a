#include "platform/primitives/convert_32f.h"

#include <opencv2/core.hpp>

namespace kvp {
namespace {

// OpenCV's saturating conversion rounds to nearest with halves to even, as
// the kit's conversions must.
Status convertPlane(const void* src, int srcStep, int srcDepth, void* dst, int dstStep, int dstDepth, Size roi,
                    int channels) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (channels < 1 || channels > 4) return kErrBadArg;
    const cv::Mat s(roi.height, roi.width, CV_MAKETYPE(srcDepth, channels), const_cast<void*>(src), size_t(srcStep));
    cv::Mat d(roi.height, roi.width, CV_MAKETYPE(dstDepth, channels), dst, size_t(dstStep));
    if (size_t(srcStep) < s.elemSize() * size_t(roi.width) || size_t(dstStep) < d.elemSize() * size_t(roi.width))
        return kErrStep;
    s.convertTo(d, dstDepth);
    return kOk;
}

}  // namespace

Status convert8u32fCn(const uint8_t* src, int srcStep, float* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_8U, dst, dstStep, CV_32F, roi, channels);
}

Status convert16u32fCn(const uint16_t* src, int srcStep, float* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_16U, dst, dstStep, CV_32F, roi, channels);
}

Status convert32f8uCn(const float* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_32F, dst, dstStep, CV_8U, roi, channels);
}

Status convert32f16uCn(const float* src, int srcStep, uint16_t* dst, int dstStep, Size roi, int channels) {
    return convertPlane(src, srcStep, CV_32F, dst, dstStep, CV_16U, roi, channels);
}

}  // namespace kvp
