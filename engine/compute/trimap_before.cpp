/*
 * Remembers a region's trimap bytes so that they can be put back, and avoids a copy when the marks
 * backup already holds the same bytes. take decides: it either keeps pointers into the record's
 * planes or fills copy_, and a non-null backup_ tells the other methods which source to use. In
 * the pointer case both planes must stay allocated, and the backup unchanged, for as long as this
 * object is used.
 */
#include "compute/trimap_before.h"

#include <cstring>

namespace {

// Below this many bytes a parallel region costs more than it saves.
constexpr int64_t kParallelBytes = int64_t(1) << 20;

// The bytes a plane of `rows` rows spans from its first pixel.
uintptr_t planeEnd(const uint8_t* first, ptrdiff_t step, int width, int rows) {
    // The last row counts only its width, not its full step: 3 rows of width 5 and step 8 span 21
    // bytes.
    return uintptr_t(first) + uintptr_t(step) * uintptr_t(rows - 1) + uintptr_t(width);
}

// A backup that shares bytes with the trimap changes with it: it cannot
// hold what the trimap was.
bool backupSharesTrimapMemory(const KVPSStructMsk2* rec) {
    // Compares the spans of the whole planes, not of the region, so planes interleaved in one
    // buffer count as shared and lead to a copy.
    const uintptr_t trimapFirst = uintptr_t(rec->trimap), backupFirst = uintptr_t(rec->marksBackup);
    const uintptr_t trimapEnd = planeEnd(rec->trimap, rec->trimapStep, rec->width, rec->height);
    const uintptr_t backupEnd = planeEnd(rec->marksBackup, rec->marksBackupStep, rec->width, rec->height);
    return trimapFirst < backupEnd && backupFirst < trimapEnd;
}

bool backupHoldsTrimap(const KVPSStructMsk2* rec, const ComputeRegion& r) {
    if (!rec->marksBackup || backupSharesTrimapMemory(rec)) return false;
    const size_t rowBytes = size_t(r.width);
    bool same = true;
#pragma omp parallel for schedule(static) reduction(&& : same) if (int64_t(r.width) * r.height >= kParallelBytes)
    for (int y = r.y; y < r.y + r.height; ++y) {
        const uint8_t* t = rec->trimap + ptrdiff_t(y) * rec->trimapStep + r.x;
        const uint8_t* b = rec->marksBackup + ptrdiff_t(y) * rec->marksBackupStep + r.x;
        // Once a thread has met a difference, the && skips the comparison for the rest of its
        // rows.
        same = same && std::memcmp(t, b, rowBytes) == 0;
    }
    return same;
}

}  // namespace

void TrimapBefore::take(KVPSStructMsk2* rec, const ComputeRegion& r) {
    backup_ = nullptr;
    rows_ = 0;
    if (r.width <= 0 || r.height <= 0) return;
    rowBytes_ = size_t(r.width);
    if (!backupHoldsTrimap(rec, r)) {
        copy_.take(rec->trimap, rec->trimapStep, r.x, r.y, r.width, r.height, 1);
        return;
    }
    rows_ = r.height;
    backupStep_ = rec->marksBackupStep;
    backup_ = rec->marksBackup + ptrdiff_t(r.y) * backupStep_ + r.x;
    trimapStep_ = rec->trimapStep;
    trimap_ = rec->trimap + ptrdiff_t(r.y) * trimapStep_ + r.x;
}

void TrimapBefore::putBack() const noexcept {
    if (!backup_) {
        copy_.putBack();
        return;
    }
    // Goes row by row to leave pixels beside the region alone. memcpy is allowed because take
    // never keeps a backup that overlaps the trimap.
    for (int y = 0; y < rows_; ++y) std::memcpy(trimap_ + y * trimapStep_, backup_ + y * backupStep_, rowBytes_);
}

const uint8_t* TrimapBefore::saved() const noexcept { return backup_ ? backup_ : copy_.saved(); }

// Rows in copy_ are packed, one byte per pixel, so their step is the region's width.
ptrdiff_t TrimapBefore::savedStep() const noexcept { return backup_ ? backupStep_ : ptrdiff_t(rowBytes_); }
