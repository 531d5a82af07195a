// Writers of processed float blocks back into host pixels: each float is
// multiplied in place by 256 (8-bit types) or 32768 (16-bit types) - the
// float image keeps the multiplied values - then rounded to nearest (ties
// to even) and saturated; 16-bit colour samples above 32768 become 32768.
// Four-sample pixels (codes 5, 6) keep their first sample. The whole block
// (the float region) is written at `origin`, the block's top-left host
// pixel, without clipping. Each returns 1, or 0 for a type outside its list
// with nothing scaled or written.
#pragma once
#include "core/img.h"

namespace kvlegacy {

// Codes 1, 3, 5, 6:
int f32C3ToPSBlock(IMG3<float>& src, int type, uchar* origin, int rowBytes);
int f32P3ToPSBlock(GIMG<float>* planes[3], int type, uchar* origin, int rowBytes);
// Bare plane buffers; steps in bytes, size as {width, height}.
int f32P3BufToPSBlock(float* planes[3], const int steps[3], const int* size, int type, uchar* origin, int rowBytes);
// Codes 7, 8:
int f32ToPSGrayBlock(GIMG<float>& src, int type, uchar* origin, int rowBytes);

}  // namespace kvlegacy
