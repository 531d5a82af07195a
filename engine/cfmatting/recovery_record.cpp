/*
 * Checks a caller's record before laying matrix headers over its planes, and turns a caught
 * failure into a result code. The matrices own no pixels, so the record's buffers must outlive
 * them.
 */
#include "cfmatting/recovery_record.h"

#include <cstdint>

#include "core/failure_result.h"

namespace {

const char* const kNoRecordText = "no mask record";
const char* const kBadSizeText = "negative picture size";
const char* const kNoPlaneText = "picture, mask or colour plane missing";
const char* const kBadStepText = "row step negative or shorter than a row";

size_t rowStep(int32_t step, int width, int pixelBytes) {
    // Computed in size_t, so a very wide row does not overflow int. Ten pixels of four bytes need
    // a step of at least 40, or 0.
    const size_t row = size_t(width) * size_t(pixelBytes);
    if (step == 0) return row;
    if (step < 0 || size_t(step) < row) throw kBadStepText;
    return size_t(step);
}

}  // namespace

RecoveryPlanes wrapRecoveryPlanes(const KVPSStructMsk2* rec) {
    if (!rec) throw kNoRecordText;
    const int w = rec->width, h = rec->height;
    if (w < 0 || h < 0) throw kBadSizeText;
    RecoveryPlanes p;
    // Tested before the planes, so a picture without pixels may come with null pointers and any
    // step.
    if (w == 0 || h == 0) return p;
    if (!rec->image || !rec->trimap || !rec->colour) throw kNoPlaneText;
    p.image = cv::Mat(h, w, CV_8UC4, rec->image, rowStep(rec->imageStep, w, 4));
    p.trimap = cv::Mat(h, w, CV_8UC1, rec->trimap, rowStep(rec->trimapStep, w, 1));
    p.colour = cv::Mat(h, w, CV_8UC4, rec->colour, rowStep(rec->colourStep, w, 4));
    return p;
}

int recoveryFailureResult(const char* where) noexcept {
    constexpr FailureRow kOutOfMemory{ENGINE_ERR_TOO_LARGE, TraceLine::Named};
    constexpr FailureRow kFailed{KV_ERR_RECOVERY_FAILED, TraceLine::Named};
    const FailureTable table{where, {kOutOfMemory, {kResultIsCode}, {kResultIsCode}, kFailed, kFailed, kFailed}};
    return failureResult(table);
}
