#include "compute/compute_entry.h"

#include <algorithm>
#include <new>

#include "compute/phase_common.h"
#include "compute/phases.h"
#include "compute/record_check.h"
#include "compute/trimap_before.h"
#include "core/failure_result.h"
#include "core/plane_snapshot.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"

uint8_t quickMode = 1;
int decimationFactor = 0;

namespace {

enum class Phase { KDTreeHiRes, OriginalPyramid, KDTreePyramid };

struct PhaseChoice {
    Phase phase;
    float strength;
    const char* startLine;
    const char* successLine;
};

PhaseChoice choosePhase(int hiRes, int regionMode, int64_t area) {
    if (hiRes == 1) {
        if (regionMode == 0)
            return {Phase::KDTreeHiRes, 0.0f, "computeAlphaKDTreeHiRes start - 4",
                    "computeAlphaKDTreeHiRes sucessful - 4"};
        if (area >= kHiResKDTreeArea)
            return {Phase::KDTreeHiRes, -1.0f, "computeAlphaKDTreeHiRes start- 2",
                    "computeAlphaKDTreeHiRes sucessful - 2"};
        return {Phase::OriginalPyramid, -1.0f, "computeAlphaOriginalPyramid start- 1",
                "computeAlphaOriginalPyramid sucessful - 1"};
    }
    if (regionMode == 0)
        return {Phase::KDTreePyramid, 0.0f, "computeAlphaKDTreePyramid start - 8",
                "computeAlphaKDTreePyramid sucessful - 8"};
    if (area >= kLowResKDTreeArea)
        return {Phase::KDTreePyramid, 0.0f, "computeAlphaKDTreePyramid start - 7",
                "computeAlphaKDTreePyramid sucessful - 7"};
    return {Phase::OriginalPyramid, 0.0f, "computeAlphaOriginalPyramid start - 5",
            "computeAlphaOriginalPyramid sucessful - 5"};
}

PhaseChoice phaseFor(const KVPSStructMsk2* rec, int hiRes) {
    return choosePhase(hiRes, rec->regionMode, int64_t(rec->roiWidth) * rec->roiHeight);
}

// The KD-tree pyramid phase copies the picture's pixels at the marks into
// the colour buffer over the region.
bool phaseWritesColour(const KVPSStructMsk2* rec, int hiRes) {
    return rec->colour && phaseFor(rec, hiRes).phase == Phase::KDTreePyramid;
}

void runPhase(KVPSStructMsk2* rec, int hiRes) {
    const PhaseChoice c = phaseFor(rec, hiRes);
    const ComputePhaseTable& phases = computePhaseTable();
    appendTraceLog(c.startLine);
    switch (c.phase) {
    case Phase::KDTreeHiRes: phases.kdTreeHiRes(rec, false, c.strength); break;
    case Phase::OriginalPyramid: phases.originalPyramid(rec, false, c.strength); break;
    case Phase::KDTreePyramid: phases.kdTreePyramid(rec); break;
    }
    appendTraceLog(c.successLine);
}

// Int codes pass unchanged; everything else (memory exhaustion, OpenCV
// failures, texts such as a failing progress callback) is -6 with the
// failure text.
constexpr FailureRow kLoggedFailure{ENGINE_ERR_LOGGED, TraceLine::Fixed, kComputeFailureText};
constexpr FailureTable kComputeFailures{
    "kvKeepCutToAlpha",
    {kLoggedFailure, {kResultIsCode}, {kResultIsCode}, kLoggedFailure, kLoggedFailure, kLoggedFailure}};

bool regionIsWholePicture(const KVPSStructMsk2* rec) {
    return rec->roiX == 0 && rec->roiY == 0 && rec->roiWidth == rec->width && rec->roiHeight == rec->height;
}

// The quick compute rewrites the whole picture while the backup covers only
// the region; the marks outside it come back from the whole-plane copy.
void restoreOutsideMarks(KVPSStructMsk2* rec, const TrimapBefore& whole) {
    if (regionIsWholePicture(rec)) return;
    const ComputeRegion r = recordRegion(rec);
    const int W = rec->width, H = rec->height;
    const uint8_t* s = whole.saved();
    const int step = int(whole.savedStep());
    restoreMarksFrom(rec, {0, 0, W, r.y}, s, step);
    restoreMarksFrom(rec, {0, r.y + r.height, W, H - r.y - r.height}, s, step);
    restoreMarksFrom(rec, {0, r.y, r.x, r.height}, s, step);
    restoreMarksFrom(rec, {r.x + r.width, r.y, W - r.x - r.width, r.height}, s, step);
}

// The recovery's own failure code is not one of the compute's: its text is
// already in the trace, so the compute reports a logged failure.
int computeResultOfRecovery(int recovered) {
    return recovered == KV_ERR_RECOVERY_FAILED ? ENGINE_ERR_LOGGED : recovered;
}

int quickCompute(KVPSStructMsk2* rec) {
    TrimapBefore before;
    try {
        before.take(rec, {0, 0, rec->width, rec->height});
        decimationFactor = kEntryDecimationFactor;
        computePhaseTable().quickCompute(rec);
        recoverBrushInfo(rec);
        restoreOutsideMarks(rec, before);
        return ENGINE_OK;
    } catch (...) {
        before.putBack();
        return failureResult(kComputeFailures);
    }
}

}  // namespace

int quickComputeRestoringMarks(KVPSStructMsk2* rec) { return quickCompute(rec); }

int kvKeepCutToAlpha_imp(KVPSStructMsk2* rec, int hiRes) {
    decimationFactor = kEntryDecimationFactor;
    growRecordRegion(rec);
    TrimapBefore before;
    PlaneSnapshot colourBefore;
    try {
        const ComputeRegion r = recordRegion(rec);
        before.take(rec, r);
        if (phaseWritesColour(rec, hiRes))
            colourBefore.take(rec->colour, rec->colourStep, r.x, r.y, r.width, r.height, 4);
        if (rec->regionMode != 0) backupMarks(rec);
        runPhase(rec, hiRes);
        if (rec->recoverFg) {
            // A failed recovery must not read as success; it leaves the
            // colour buffer as it was, and the matte goes back too.
            const int recovered = computePhaseTable().recoverForegroundCell(rec, rec->regionMode != 0);
            if (recovered != ENGINE_OK) {
                before.putBack();
                colourBefore.putBack();
                return computeResultOfRecovery(recovered);
            }
        }
        recoverBrushInfo(rec);
        if (rec->regionMode != 0) mergeAlpha(rec);
        return ENGINE_OK;
    } catch (...) {
        before.putBack();
        colourBefore.putBack();
        return failureResult(kComputeFailures);
    }
}

KV_API int kvKeepCutToAlpha(KVPSStructMsk2* rec, int hiRes) {
    ProgressReporting reporting(rec ? rec->progress : nullptr, rec ? rec->progressUser : nullptr);
    try {
        // The record is checked before anything is written through it.
        const bool needColour = !quickMode && (rec && (rec->recoverFg || hiRes != 1));
        if (const char* problem = computeRecordProblem(rec, needColour)) {
            appendTraceLog(problem);
            return ENGINE_ERR_LOGGED;
        }
        if (!quickMode) return kvKeepCutToAlpha_imp(rec, hiRes);
        return quickCompute(rec);
    } catch (...) {
        return ENGINE_ERR_LOGGED;
    }
}

KV_API void kvSetQuickMode(int on) { quickMode = uint8_t(on & 0xFF); }
