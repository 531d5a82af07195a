/*
 * Keeps the single table of phase pointers, filled at compile time so that no static initialiser
 * can find it empty, and returns it read-only or writable.
 */
#include "compute/phases.h"

#include "compute/test_seams.h"
#include "kv_recover.h"

namespace {

constinit ComputePhaseTable g_computePhases{&computeAlphaInDeci, &computeAlphaKDTreeHiRes, &computeAlphaOriginalPyramid,
                                            &computeAlphaKDTreePyramid, &kvRecoverForegroundCell};

}  // namespace

const ComputePhaseTable& computePhaseTable() { return g_computePhases; }
ComputePhaseTable& computePhaseTableForTesting() { return g_computePhases; }
