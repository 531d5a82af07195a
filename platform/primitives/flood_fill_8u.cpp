/*
 * Fills a region of the caller's plane in place through OpenCV's floodFill, after checking the
 * pointer, region, step and seed, and turns OpenCV's exceptions into status codes.
 */
#include "platform/primitives/flood_fill_8u.h"

#include <new>

#include <opencv2/imgproc.hpp>

namespace kvp {

Status floodFillRange8Con8u(uint8_t* p, int step, Size roi, int seedX, int seedY, uint8_t lowDiff, uint8_t highDiff,
                            uint8_t newValue, FilledRect* filled) {
    // Cleared before the checks, so a failure return leaves an empty rectangle and no stale
    // values.
    if (filled) *filled = {0, 0, 0, 0};
    if (!p) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step < roi.width) return kErrStep;
    if (seedX < 0 || seedY < 0 || seedX >= roi.width || seedY >= roi.height) return kErrSize;
    // This header wraps p without copying, so the fill writes straight into the caller's memory.
    cv::Mat plane(roi.height, roi.width, CV_8UC1, p, size_t(step));
    cv::Rect box;
    try {
        // Fixed range: every pixel is compared with the seed's value.
        cv::floodFill(plane, cv::Point(seedX, seedY), cv::Scalar(newValue), &box, cv::Scalar(lowDiff),
                      cv::Scalar(highDiff), 8 | cv::FLOODFILL_FIXED_RANGE);
    } catch (const std::bad_alloc&) {
        return kErrMemAlloc;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? kErrMemAlloc : kErrBadArg;
    }
    if (filled) *filled = {box.x, box.y, box.width, box.height};
    return kOk;
}

}  // namespace kvp
