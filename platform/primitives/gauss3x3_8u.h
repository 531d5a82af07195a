// 3x3 Gaussian low-pass of 8-bit planes: weights 1 2 1 / 2 4 2 / 1 2 1, the
// sum divided by 16, rounded to nearest with halves to even.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// The filtered value at p; p's eight neighbours must be readable.
inline uint8_t gauss3x3At(const uint8_t* p, int step) {
    const uint8_t* up = p - step;
    const uint8_t* down = p + step;
    const int sum = up[-1] + 2 * up[0] + up[1] + 2 * p[-1] + 4 * p[0] + 2 * p[1] + down[-1] + 2 * down[0] + down[1];
    // sum / 16, halves to even, without a branch: 7 plus the parity of the
    // truncated quotient carries exactly the halves above an odd quotient.
    return static_cast<uint8_t>((sum + 7 + ((sum >> 4) & 1)) >> 4);
}

// Filters roi pixels of src into dst. Like the kit's other neighbourhood
// filters it reads one pixel around the region: the caller offsets src so
// that the border exists. A region under 3 x 3 of the original plane is not
// possible to check here; an empty region is refused with kErrSize.
Status filterGauss3x3_8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);

}  // namespace kvp
