// The phases the compute entry runs, reached through one table of function
// pointers so that each phase lives in its own file and tests can put fakes
// in its place.
//
// How a phase joins: define the function with the signature below in the
// phase's own .cpp and register it there, at namespace scope:
//
//     void computeAlphaKDTreeHiRes(KVPSStructMsk2* rec, bool smooth, float strength) { ... }
//     static const bool kHiResRegistered = registerKDTreeHiResPhase(&computeAlphaKDTreeHiRes);
//
// The engine's objects are all linked into the library and into every test
// program, so the registration runs at load. The table itself is constant-
// initialised, so the order of the static initialisers does not matter.
// Until a phase registers, its slot holds a stand-in that fails the call
// (a text, so the compute returns -6; the recovery stand-in returns -1000).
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
    QuickComputeFn quickCompute;          // computeAlphaInDeci
    SmoothedPhaseFn kdTreeHiRes;          // computeAlphaKDTreeHiRes
    SmoothedPhaseFn originalPyramid;      // computeAlphaOriginalPyramid
    PyramidPhaseFn kdTreePyramid;         // computeAlphaKDTreePyramid
    CellRecoveryFn recoverForegroundCell; // kvRecoverForegroundCell
};

// The table the entry dispatches through. Tests may overwrite entries and
// must put the saved table back afterwards.
ComputePhaseTable& computePhaseTable();
// The table as it is before any phase registers (the failing stand-ins).
ComputePhaseTable standInComputePhases();

// Each returns true, so that it can initialise a static in the phase's file;
// a null function puts the stand-in back.
bool registerQuickCompute(QuickComputeFn fn);
bool registerKDTreeHiResPhase(SmoothedPhaseFn fn);
bool registerOriginalPyramidPhase(SmoothedPhaseFn fn);
bool registerKDTreePyramidPhase(PyramidPhaseFn fn);
bool registerCellRecovery(CellRecoveryFn fn);

// The phase functions, each defined in its own file.
void computeAlphaInDeci(KVPSStructMsk2* rec);
void computeAlphaKDTreeHiRes(KVPSStructMsk2* rec, bool smooth, float strength);
void computeAlphaOriginalPyramid(KVPSStructMsk2* rec, bool smooth, float strength);
void computeAlphaKDTreePyramid(KVPSStructMsk2* rec);
