/*
 * Checks a record's sizes, planes and region in turn and returns the text for the first condition
 * that fails, or null. The picture size comes first because the plane and region tests measure
 * against it. Only the record's fields are read, never the pixels behind its pointers.
 */
#include "compute/record_check.h"

#include <cstdint>

namespace {

bool planeUsable(const unsigned char* plane, int32_t step, int64_t rowBytes) {
    // A negative step fails here too, since a row needs at least one byte.
    return plane && int64_t(step) >= rowBytes;
}

}  // namespace

const char* computeRecordProblem(const KVPSStructMsk2* rec, bool needColour) {
    if (!rec) return "kvKeepCutToAlpha: no record\n";
    if (rec->width <= 0 || rec->height <= 0) return "kvKeepCutToAlpha: picture size not positive\n";
    const int64_t w = rec->width;
    if (!planeUsable(rec->image, rec->imageStep, 4 * w))
        return "kvKeepCutToAlpha: picture plane missing or step too small\n";
    if (!planeUsable(rec->trimap, rec->trimapStep, w))
        return "kvKeepCutToAlpha: trimap plane missing or step too small\n";
    if (!planeUsable(rec->marksBackup, rec->marksBackupStep, w))
        return "kvKeepCutToAlpha: marks backup plane missing or step too small\n";
    if (needColour && !planeUsable(rec->colour, rec->colourStep, 4 * w))
        return "kvKeepCutToAlpha: colour plane missing or step too small\n";
    if (rec->roiWidth <= 0 || rec->roiHeight <= 0) return "kvKeepCutToAlpha: region size not positive\n";
    // The 64-bit sums keep a large origin plus a size from overflowing int and slipping under the
    // limit.
    if (rec->roiX < 0 || rec->roiY < 0 || int64_t(rec->roiX) + rec->roiWidth > w ||
        int64_t(rec->roiY) + rec->roiHeight > rec->height)
        return "kvKeepCutToAlpha: region outside the picture\n";
    return nullptr;
}
