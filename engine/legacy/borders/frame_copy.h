// Frame operations: copies of the outer bands of one image into another and
// a copy that crops or pads by edge replication. None checks its bands: the
// caller keeps them inside the images and the destination at least as large
// as the source (the members IMG::copyFrameTo, IMG::copyExtendTo and
// IMG::setFrame run the same code).
#pragma once
#include "core/img.h"

namespace kvlegacy {

// Top and bottom bandHeight rows over the whole width, then the left and
// right bandWidth columns over all rows, each to the same place in dst.
void copyFrame_16s(const short* source, int sourceStep, short* destination, int destinationStep, int width, int height,
                   int bandWidth, int bandHeight);
// Each band of a positive size, in the order top, bottom, left, right.
void copyBands_32f(const IMG<float, 1>& source, IMG<float, 1>& destination, int top, int bottom, int left, int right);

}  // namespace kvlegacy
