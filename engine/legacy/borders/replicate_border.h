// Edge replication on raw buffers: the outer bands of a buffer take the
// pixels just inside them (rows first, then columns over all rows, so each
// corner holds the inner corner pixel). Band order: top, bottom, left, right.
// The members IMG::replicateBorder (order left, top, right, bottom) run the
// same code.
#pragma once
#include "core/img.h"

namespace kvlegacy {

void replicateBorder_32f_C1(float* buffer, int step, int width, int height, int top, int bottom, int left, int right);
void replicateBorder_8u_C1(uchar* buffer, int step, int width, int height, int top, int bottom, int left, int right);
// Three-byte pixels move whole.
void replicateBorder_8u_C3(uchar* buffer, int step, int width, int height, int top, int bottom, int left, int right);

}  // namespace kvlegacy
