// The quick compute: the whole picture solved at a reduced resolution (about
// 400 pixels on its longer side) and brought back with the linear colour
// model.
#pragma once

#include "kv_compute.h"

// The reduction of the quick compute for a W x H picture: about
// max(W, H) / 400, from 1 to 12, in single precision.
int quickDecimationFactor(int width, int height);

// The factor actually used: never so large that the reduced picture would be
// under 3 pixels wide or high (the colour model fits 3 x 3 windows), and 1
// (no reduction) for pictures under 3 pixels on a side.
int quickSafeFactor(int factor, int width, int height);

// Declared with the other phases in compute/phases.h as well. Every user
// mark of the picture ends as it was, inside the record's region or not;
// every other pixel gets a new alpha with bit 0 clear. With fewer than 3
// pixels to compute, or no KEEP or no CUT mark, the trimap ends as it was.
void computeAlphaInDeci(KVPSStructMsk2* rec);
