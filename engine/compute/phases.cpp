#include "compute/phases.h"

#include "kv_recover.h"

namespace {

constexpr ComputePhaseTable kEnginePhases{&computeAlphaInDeci, &computeAlphaKDTreeHiRes, &computeAlphaOriginalPyramid,
                                          &computeAlphaKDTreePyramid, &kvRecoverForegroundCell};

constinit ComputePhaseTable g_computePhases = kEnginePhases;

}  // namespace

ComputePhaseTable& computePhaseTable() { return g_computePhases; }
ComputePhaseTable enginePhases() { return kEnginePhases; }
