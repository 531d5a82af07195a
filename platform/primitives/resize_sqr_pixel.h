// Square-pixel resize: the pixel squares of the whole source are mapped onto
// those of the whole destination. Our interpolation codes are not OpenCV's
// (our 4 is cubic, OpenCV's 4 is Lanczos); the mapping lives in one place, in
// resize_sqr_pixel.cpp.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

enum ResizeInterpolation : int {
    kInterNN = 1,
    kInterLinear = 2,
    kInterCubic = 4,
    kInterSuper = 8,
    kInterLanczos = 16,
};

// Element type and channel layout. AC4: four-channel pixels of which the
// first three are resized; the fourth channel of the destination is not
// written.
enum class ResizePixel { U8C1, U16C1, F32C1, U8C3, U16C3, F32C3, U8AC4 };

// The OpenCV interpolation flag for one of our codes, or -1 for an unknown one.
int toOpenCvInterpolation(int interpolation);

// Work bytes resizeSqrPixel needs for this pair of sizes and channel count.
Status resizeGetBufSize(Size srcSize, Size dstSize, int channels, int interpolation, int* bytes);

// Resizes src (srcSize) into dst (dstSize). The factors must equal
// dstSize / srcSize in each direction (the only mapping we offer). `buffer`
// holds at least resizeGetBufSize bytes. Refusals (bad sizes, factors,
// interpolation, null pointers) write nothing.
Status resizeSqrPixel(ResizePixel kind, const void* src, Size srcSize, int srcStep, void* dst, int dstStep,
                      Size dstSize, double xFactor, double yFactor, int interpolation, uint8_t* buffer);

// Work buffers come from mallocScratch8u (scratch_alloc.h).

}  // namespace kvp
