// Readers of rectangular blocks of host pixels (interleaved rows of a host
// pixel type) into the engine's float images, each sample v becoming
// v * s + 0.49 * s (s = 2^-8 for 8-bit, 2^-15 for 16-bit types) unless
// stated otherwise. The block has the float image's region size (for three
// planes, plane 0's) and lands at the region origin.
//
// Every reader returns 1, or 0 for a type outside its list, having read,
// written and scaled nothing. `data` is the host picture's first row,
// `origin` the block's top-left host pixel itself.
#pragma once
#include "core/img.h"

namespace kvlegacy {

// Codes 1, 3, 5, 6; the block lies inside the host picture.
int psBlockToF32C3(int type, const uchar* data, int rowBytes, int x, int y, IMG3<float>& dst);
int psBlockToF32P3(int type, const uchar* origin, int rowBytes, GIMG<float>* planes[3]);
// Codes 7, 8; the block lies inside the host picture.
int psGrayBlockToF32(int type, const uchar* origin, int rowBytes, GIMG<float>& dst);

// Edge readers: the block may reach past the right or bottom edge of the
// host picture; the overhang repeats the last column and row. The block's
// top-left pixel must lie in the picture (else 0, nothing touched).
// Codes 1, 3:
int psRGBBlockToF32C3Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                          IMG3<float>& dst);
int psRGBBlockToF32P3Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                          GIMG<float>* planes[3]);
// Codes 1, 3, 5, 6, without the 0.49 term:
int psBlockToF32P3Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                       GIMG<float>* planes[3]);
// Codes 7, 8, without the 0.49 term:
int psGrayBlockToF32Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                         GIMG<float>& dst);

// Reads a width x height block at (x, y) into three planes of that size,
// creating a plane for an empty slot and replacing one of another size (the
// caller owns the planes). Returns 3; 0 for a type outside 1, 3, 5, 6, with
// no plane created. A failed allocation leaves the slot it was filling
// empty and passes out.
int psBlockToNewF32P3(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y, int width,
                      int height, GIMG<float>* planes[3]);

}  // namespace kvlegacy
