// Frame operations: copies of the outer bands of one image into another, a
// frame fill and a copy that crops or pads by edge replication. None checks
// its bands: the caller keeps them inside the images and the destination at
// least as large as the source.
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

// The frame copy of 16-bit planes, over the source's allocated size from
// both regions' origins (the image class keeps only its 8-bit plane's own
// member).
void copyFrameTo(const IMG<ushort, 1>& source, IMG<ushort, 1>& destination, int bandWidth, int bandHeight);
void copyFrameTo(const IMG<short, 1>& source, IMG<short, 1>& destination, int bandWidth, int bandHeight);
// Cropped or padded (by repeating the last column and row) into
// destination, over both allocated sizes. Returns 1.
int copyExtendTo(const IMG<float, 1>& source, IMG<float, 1>& destination);
// The four frame bands of the allocated size, from the region's origin, set
// to value; the image's status keeps the last fill's.
void setFrame(IMG<uchar, 1>& image, uchar value, int bandWidth, int bandHeight);
