#include "compute/marks_restore.h"

#include <algorithm>
#include <cstring>

#include "compute/mask_byte.h"

namespace {

enum MergeMode { kMergeLower = 0, kMergeHigher = 1 };

uint8_t* trimapAt(KVPSStructMsk2* rec, int x, int y) {
    return rec->trimap + ptrdiff_t(y) * rec->trimapStep + x;
}

const uint8_t* backupAt(const KVPSStructMsk2* rec, int x, int y) {
    return rec->marksBackup + ptrdiff_t(y) * rec->marksBackupStep + x;
}

template <typename Combine>
void mergeRows(KVPSStructMsk2* rec, const ComputeRegion& r, Combine combine) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < r.height; ++y) {
        uint8_t* t = trimapAt(rec, r.x, r.y + y);
        const uint8_t* b = backupAt(rec, r.x, r.y + y);
        for (int x = 0; x < r.width; ++x)
            if (!isUserMark(b[x])) t[x] = combine(t[x], b[x]);
    }
}

}  // namespace

ComputeRegion recordRegion(const KVPSStructMsk2* rec) {
    return {rec->roiX, rec->roiY, rec->roiWidth, rec->roiHeight};
}

void backupMarks(KVPSStructMsk2* rec) {
    for (int y = 0; y < rec->height; ++y)
        std::memcpy(rec->marksBackup + ptrdiff_t(y) * rec->marksBackupStep,
                    rec->trimap + ptrdiff_t(y) * rec->trimapStep, size_t(rec->width));
}

void restoreMarksFrom(KVPSStructMsk2* rec, const ComputeRegion& r, const uint8_t* source, int sourceStep) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < r.height; ++y) {
        uint8_t* t = trimapAt(rec, r.x, r.y + y);
        const uint8_t* s = source + ptrdiff_t(r.y + y) * sourceStep + r.x;
        for (int x = 0; x < r.width; ++x) t[x] = restoredValue(t[x], s[x]);
    }
}

void recoverBrushInfo(KVPSStructMsk2* rec) {
    restoreMarksFrom(rec, recordRegion(rec), rec->marksBackup, rec->marksBackupStep);
}

void mergeAlpha(KVPSStructMsk2* rec) {
    const ComputeRegion r = recordRegion(rec);
    if (rec->mergeMode == kMergeLower)
        mergeRows(rec, r, [](uint8_t now, uint8_t before) { return std::min(now, before); });
    else if (rec->mergeMode == kMergeHigher)
        mergeRows(rec, r, [](uint8_t now, uint8_t before) { return std::max(now, before); });
}
