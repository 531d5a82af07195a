// A picture reduced by a whole factor: each pixel of the result is the mean
// of a factor x factor block of 4-byte pixels, byte by byte, rounded to the
// nearest (halves up). Blocks cut by the right or bottom edge average the
// pixels they have.
#pragma once
#include <QtGlobal>

constexpr int kMostBlockSide = 64;

// Size of the reduced side: every block, whole or cut, gives one pixel.
inline int reducedSide(int side, int factor) { return (side + factor - 1) / factor; }

// Reads width x height pixels from `from`; writes reducedSide(width) x
// reducedSide(height) pixels to `to`. factor is 1 to kMostBlockSide.
void meanOfBlocks(const uchar* from, qsizetype fromStep, int width, int height, int factor, uchar* to,
                  qsizetype toStep);
