// Gaussian kernels in four number formats: normalised float taps, scaled
// 16-bit taps with their sum (the divisor of the 16-bit filter), an 8-bit
// square weight mask and a 32-bit square structuring function for
// grey-scale morphology. One-dimensional tap i lies at offset i - n / 2;
// square element (x, y) at index y * n + x around the centre n * 0.5 - 0.5.
#pragma once
#include <cstdint>

namespace kvlegacy {

// Fills n taps summing to 1; nothing for n < 1.
void gaussianKernel_32f(float* taps, int n, float sigma);
// Taps exp(...) * scale truncated; returns their sum (0 for n < 1).
int gaussianKernel_16s(short* taps, int n, float sigma, int scale);
// New n x n masks, freed with kvp::freeScratch8u; `variance` is sigma
// squared. Throws the int 108 when the mask cannot be allocated.
uint8_t* creatGaussianMask_8u(float variance, int n);
int32_t* creatGaussianMorph_32s(float variance, int n, int scale);

}  // namespace kvlegacy
