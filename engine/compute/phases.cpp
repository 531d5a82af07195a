#include "compute/phases.h"

#include "core/trace_log.h"

namespace {

const char* const kPhaseMissingText = "compute phase not available";

void missingQuickCompute(KVPSStructMsk2*) { throw kPhaseMissingText; }
void missingSmoothedPhase(KVPSStructMsk2*, bool, float) { throw kPhaseMissingText; }
void missingPyramidPhase(KVPSStructMsk2*) { throw kPhaseMissingText; }
int missingCellRecovery(KVPSStructMsk2*, bool) {
    appendTraceLog("colour recovery not available\n");
    return KV_ERR_RECOVERY_FAILED;
}

constexpr ComputePhaseTable kStandIns{&missingQuickCompute, &missingSmoothedPhase, &missingSmoothedPhase,
                                      &missingPyramidPhase, &missingCellRecovery};

constinit ComputePhaseTable g_computePhases = kStandIns;

}  // namespace

ComputePhaseTable& computePhaseTable() { return g_computePhases; }
ComputePhaseTable standInComputePhases() { return kStandIns; }

bool registerQuickCompute(QuickComputeFn fn) {
    g_computePhases.quickCompute = fn ? fn : kStandIns.quickCompute;
    return true;
}

bool registerKDTreeHiResPhase(SmoothedPhaseFn fn) {
    g_computePhases.kdTreeHiRes = fn ? fn : kStandIns.kdTreeHiRes;
    return true;
}

bool registerOriginalPyramidPhase(SmoothedPhaseFn fn) {
    g_computePhases.originalPyramid = fn ? fn : kStandIns.originalPyramid;
    return true;
}

bool registerKDTreePyramidPhase(PyramidPhaseFn fn) {
    g_computePhases.kdTreePyramid = fn ? fn : kStandIns.kdTreePyramid;
    return true;
}

bool registerCellRecovery(CellRecoveryFn fn) {
    g_computePhases.recoverForegroundCell = fn ? fn : kStandIns.recoverForegroundCell;
    return true;
}
