// Checks of a mask record before the compute writes anything through it.
#pragma once
#include "kv_compute.h"

// Null when the record can be computed; otherwise a text naming the
// problem. needColour: the compute may write the colour buffer.
const char* computeRecordProblem(const KVPSStructMsk2* rec, bool needColour);
