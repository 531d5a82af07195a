// The phases the compute entry runs, reached through one table of function
// pointers so that each phase lives in its own file and tests can put fakes
// in its place. The table starts out holding the engine's own phases; it
// names each of them, so every phase is linked wherever the entry is.
#pragma once
#include "kv_compute.h"

// Quick compute of the whole picture at reduced resolution.
using QuickComputeFn = void (*)(KVPSStructMsk2* rec);
// Region phases with optional bilateral smoothing of the result.
using SmoothedPhaseFn = void (*)(KVPSStructMsk2* rec, bool smooth, float strength);
// The half-resolution KD-tree phase.
using PyramidPhaseFn = void (*)(KVPSStructMsk2* rec);
// Foreground colour recovery after the compute: 1 or a failure code.
using CellRecoveryFn = int (*)(KVPSStructMsk2* rec, bool regionMode);

struct ComputePhaseTable {
    QuickComputeFn quickCompute;           // computeAlphaInDeci
    SmoothedPhaseFn kdTreeHiRes;           // computeAlphaKDTreeHiRes
    SmoothedPhaseFn originalPyramid;       // computeAlphaOriginalPyramid
    PyramidPhaseFn kdTreePyramid;          // computeAlphaKDTreePyramid
    CellRecoveryFn recoverForegroundCell;  // kvRecoverForegroundCell
};

// The table the entry dispatches through (tests reach it writable through
// compute/test_seams.h).
const ComputePhaseTable& computePhaseTable();

// The phase functions, each defined in its own file.
void computeAlphaInDeci(KVPSStructMsk2* rec);
void computeAlphaKDTreeHiRes(KVPSStructMsk2* rec, bool smooth, float strength);
void computeAlphaOriginalPyramid(KVPSStructMsk2* rec, bool smooth, float strength);
void computeAlphaKDTreePyramid(KVPSStructMsk2* rec);
