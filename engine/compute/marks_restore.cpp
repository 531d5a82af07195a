/*
 * Carries mask bytes between the record's trimap and a saved copy, so that a compute may overwrite
 * the trimap and the marked bytes still come back exactly. backupMarks has to run while the trimap
 * still holds its entry bytes, because recoverBrushInfo and mergeAlpha read that copy afterwards.
 * The restores share one row loop and differ in their planes and in their test for a mark.
 * mergeAlpha skips the marked pixels, so restored marks survive it.
 */
#include "compute/marks_restore.h"

#include <algorithm>
#include <cstring>

#include "compute/mask_byte.h"

namespace {

enum MergeMode { kMergeLower = 0, kMergeHigher = 1 };

uint8_t* trimapAt(KVPSStructMsk2* rec, int x, int y) { return rec->trimap + ptrdiff_t(y) * rec->trimapStep + x; }

const uint8_t* backupAt(const KVPSStructMsk2* rec, int x, int y) {
    return rec->marksBackup + ptrdiff_t(y) * rec->marksBackupStep + x;
}

// After the restore both bytes given to combine are even, so the lower or higher of them is even
// too and no mark appears: 200 now and 126 before give 126 in mode 0, 200 in mode 1.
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

// Every pixel of the restore goes through here: the saved byte where
// `isMark` says the pixel holds a mark, otherwise the present byte unmarked.
template <typename IsMark>
void restoreRows(uint8_t* trimap, ptrdiff_t trimapStep, const uint8_t* saved, ptrdiff_t savedStep, int width,
                 int height, IsMark isMark) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        uint8_t* t = trimap + ptrdiff_t(y) * trimapStep;
        const uint8_t* s = saved + ptrdiff_t(y) * savedStep;
        // Clearing bit 0 keeps a computed 255 from reading as KEEP: it becomes 254, and a working
        // 127 goes back to 126.
        for (int x = 0; x < width; ++x) t[x] = isMark(s[x], y, x) ? s[x] : uint8_t(t[x] & 0xFE);
    }
}

}  // namespace

ComputeRegion recordRegion(const KVPSStructMsk2* rec) { return {rec->roiX, rec->roiY, rec->roiWidth, rec->roiHeight}; }

void backupMarks(KVPSStructMsk2* rec) {
    // Copied row by row because the two planes have separate steps.
    for (int y = 0; y < rec->height; ++y)
        std::memcpy(rec->marksBackup + ptrdiff_t(y) * rec->marksBackupStep,
                    rec->trimap + ptrdiff_t(y) * rec->trimapStep, size_t(rec->width));
}

void restoreMarksFrom(KVPSStructMsk2* rec, const ComputeRegion& r, const uint8_t* source, int sourceStep) {
    if (r.width <= 0 || r.height <= 0) return;
    // source is addressed from the whole plane's origin, so a crop of the region would be read at
    // the wrong place.
    restoreRows(trimapAt(rec, r.x, r.y), rec->trimapStep, source + ptrdiff_t(r.y) * sourceStep + r.x, sourceStep,
                r.width, r.height, [](uint8_t s, int, int) { return isUserMark(s); });
}

void restoreMarks(cv::Mat& trimap, const cv::Mat& saved) {
    restoreRows(trimap.data, ptrdiff_t(trimap.step), saved.data, ptrdiff_t(saved.step), trimap.cols, trimap.rows,
                [](uint8_t s, int, int) { return isUserMark(s); });
}

void restoreMarksWhereKnown(cv::Mat& trimap, const cv::Mat& saved, const cv::Mat& known) {
    const uint8_t* k = known.data;
    const ptrdiff_t kStep = ptrdiff_t(known.step);
    restoreRows(trimap.data, ptrdiff_t(trimap.step), saved.data, ptrdiff_t(saved.step), trimap.cols, trimap.rows,
                [k, kStep](uint8_t, int y, int x) { return k[ptrdiff_t(y) * kStep + x] != 0; });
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
