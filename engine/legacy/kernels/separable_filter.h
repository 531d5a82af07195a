// A separable filter of float or 16-bit planes with one of four border
// rules: 0 constant (a given value outside), 1 replicate, 2 mirror including
// the edge (... 1, 0 | 0, 1 ...), 3 wrap. Tap k of a kernel of n taps
// applies at offset k - (n - 1) / 2 along rows and k - (n / 2 - (n even))
// along columns, so an even column kernel reaches one row further down.
#pragma once

namespace kvlegacy {

// Results: 0, -9 when a work plane cannot be allocated, -121 for a border
// type outside 0..3 (dst untouched).
int filterSeparableBorder_32f(const float* src, int srcStep, float* dst, int dstStep, int width, int height,
                              const float* columnKernel, int columnN, const float* rowKernel, int rowN, int borderType,
                              float borderValue);
// Each pass divides its integer sums by `divisor`, rounding to nearest with
// halves to even, and saturates to 16 bits.
int filterSeparableBorder_16s(const short* src, int srcStep, short* dst, int dstStep, int width, int height,
                              const short* columnKernel, int columnN, const short* rowKernel, int rowN, int borderType,
                              short borderValue, int divisor);

}  // namespace kvlegacy
