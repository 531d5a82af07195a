#include "compute/phases.h"

#include "kv_recover.h"
#include "platform/test_seams.h"

namespace {

constexpr ComputePhaseTable kEnginePhases{&computeAlphaInDeci, &computeAlphaKDTreeHiRes, &computeAlphaOriginalPyramid,
                                          &computeAlphaKDTreePyramid, &kvRecoverForegroundCell};

constinit ComputePhaseTable g_computePhases = kEnginePhases;

}  // namespace

const ComputePhaseTable& computePhaseTable() { return g_computePhases; }
ComputePhaseTable& computePhaseTableForTesting() { return g_computePhases; }
ComputePhaseTable enginePhases() { return kEnginePhases; }
