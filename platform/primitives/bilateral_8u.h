// Gaussian bilateral filter for 8-bit one-channel planes, with a sampling
// step inside the kernel.
//
// For every destination pixel p the filter averages the source pixels q on a
// grid around p:
//   q = p + (i, j),  i, j in {-r, -r + s, ..., r - s, r},  r = (k / 2) rounded
//   down to a multiple of s (k the kernel side in that direction, s the step)
//   weight(q) = exp(-|q - p|^2 / (2 * posSquareSigma))
//             * exp(-(src(q) - src(p))^2 / (2 * valSquareSigma))
//   dst(p) = sum(weight * src(q)) / sum(weight), rounded to nearest (halves to
//   even) and saturated.
// The source must be readable r pixels beyond each edge of the region: the
// caller supplies a bordered copy. A half-size r above 255 is refused.
//
// Use: query the state size, allocate that many bytes, initialise, filter any
// number of planes with the same kernel, free the bytes.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

enum BilateralType : int {
    kBilateralGauss = 100,
};

// Largest half-size, after rounding down to the step, the filter accepts.
constexpr int kBilateralMaxRadius = 255;

// Bytes the filter state needs for this region and kernel.
Status bilateralGetBufferSize(BilateralType type, Size roi, Size kernel, int* bytes);

// Fills the state in `state` (at least the queried size). Refuses with
// kErrSize a kernel whose half-size on the step grid exceeds 255, and with
// kErrBadArg a step below 1, a non-positive sigma or an unknown type.
Status bilateralInit(BilateralType type, Size kernel, float valSquareSigma, float posSquareSigma, int stepInKernel,
                     uint8_t* state);

// Filters roi pixels of src (whose surroundings must be readable, see above)
// into dst. Rows run in parallel.
Status bilateralFilter8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, Size kernel,
                         const uint8_t* state);

}  // namespace kvp
