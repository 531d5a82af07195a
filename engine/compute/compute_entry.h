// The compute of alpha from the user's marks: quick mode or the full
// compute with region growth, one phase chosen by area and quality, colour
// recovery, restore of the marks and merge with the old alpha.
#pragma once
#include <cstdint>

#include "compute/marks_restore.h"
#include "kv_compute.h"

// Process-wide and unlocked: one compute runs at a time in a process.
extern uint8_t quickMode;     // 1 at load; changed only by kvSetQuickMode
extern int decimationFactor;  // 0 at load; the phases set the factor they use

// Every compute starts the phases from this factor.
constexpr int kEntryDecimationFactor = 9;

// Areas from which the larger phases take over (1500 x 1500, 968 x 968).
constexpr int64_t kHiResKDTreeArea = 2250000;
constexpr int64_t kLowResKDTreeArea = 937024;

// The text left in the trace text for every failure other than an int code.
inline constexpr const char* kComputeFailureText =
    "Out of System Memory !! \nPlease close unused applications or try smaller pictures.";

// The quick compute with every mark of the picture restored afterwards:
// 1, an int code thrown inside, or -6 with the failure text. Does not touch
// the progress state. Expects a checked record.
int quickComputeRestoringMarks(KVPSStructMsk2* rec);

// The full compute, used when quick mode is off. Expects a checked record.
int kvKeepCutToAlpha_imp(KVPSStructMsk2* rec, int hiRes);
