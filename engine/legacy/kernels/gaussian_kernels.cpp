/*
 * Computes Gaussian weights as one-dimensional taps and as square masks. The tap functions fill
 * the caller's array from one shared exponential, then either divide by the sum or return it. The
 * square functions allocate their result and leave it to the caller to free. Sigma and variance
 * must not be zero, since the exponents divide by them.
 */
#include "legacy/kernels/gaussian_kernels.h"

#include <cmath>

#include "platform/primitives/scratch_alloc.h"

namespace kvlegacy {
namespace {

constexpr int kKernelAllocFailed = 108;

double tapExponential(int i, int n, float sigma) {
    // Integer halving puts the peak on tap n / 2: five taps get offsets -2 to 2, but four get -2
    // to 1.
    const int d = i - n / 2;
    const float variance = sigma * sigma;
    return std::exp(-0.5 * d * d / double(variance));
}

uint8_t* allocSquare(int n, int elementBytes) {
    uint8_t* p = n > 0 ? kvp::mallocScratch8u(int64_t(n) * n * elementBytes) : nullptr;
    if (!p) throw kKernelAllocFailed;
    return p;
}

float squareExponential(int x, int y, int n, float variance) {
    // For n = 4 the centre is 1.5, so an even mask stays symmetric but no element reaches the
    // peak.
    const float cs = float(n) * 0.5f - 0.5f;
    const float dx = float(x) - cs, dy = float(y) - cs;
    return expf(-0.5f * (dx * dx + dy * dy) / variance);
}

}  // namespace

void gaussianKernel_32f(float* taps, int n, float sigma) {
    if (n < 1) return;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        taps[i] = float(tapExponential(i, n, sigma));
        sum += taps[i];
    }
    for (int i = 0; i < n; ++i) taps[i] /= sum;
}

int gaussianKernel_16s(short* taps, int n, float sigma, int scale) {
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        // Truncation drops fractions: with sigma 1 and scale 100 the taps beside the peak are 60,
        // not 60.65.
        taps[i] = short(int(tapExponential(i, n, sigma) * scale));
        sum += taps[i];
    }
    return sum;
}

uint8_t* creatGaussianMask_8u(float variance, int n) {
    uint8_t* mask = allocSquare(n, 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) mask[y * n + x] = uint8_t(int(255.0f * squareExponential(x, y, n, variance)));
    return mask;
}

int32_t* creatGaussianMorph_32s(float variance, int n, int scale) {
    // Subtracting 1 gives 0 at the centre of an odd mask and, for a positive scale, values falling
    // towards -scale further out.
    auto* morph = reinterpret_cast<int32_t*>(allocSquare(n, 4));
#pragma omp parallel for schedule(static)
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            morph[y * n + x] = int32_t((squareExponential(x, y, n, variance) - 1.0f) * float(scale));
    return morph;
}

}  // namespace kvlegacy
