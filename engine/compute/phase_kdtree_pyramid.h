// The half-resolution KD-tree phase of the lower-quality setting: a one-level
// pyramid over the region, a tile-by-tile closed-form solve of level 1, one
// guided 2x up-sampling back to the region, and the write-back, which also
// copies the picture into the colour buffer at KEEP and CUT marks.
#pragma once

#include "kv_compute.h"

// Progress the phase credits to the enclosing level once it is done.
constexpr float kKDTreePyramidDoneWeight = 0.005f;

// The frame of known pixels a region compute puts along the border of level
// 1: 2 x regionMode + 1 pixels thick, kept within what drawing accepts (a
// negative thickness would fill the whole level and solve nothing).
int kdTreePyramidFrameThickness(int regionMode);

// Declared with the other phases in compute/phases.h as well.
void computeAlphaKDTreePyramid(KVPSStructMsk2* rec);
