/*
 * Adds Gaussian noise by hashing the seed and sample number into two uniforms and applying
 * Box-Muller. addRandGauss32f numbers the values row by row from state->next, so the thread count
 * does not change which sample a value gets, and advances the state once the rows are done. The
 * state is not locked, so concurrent calls must not share one.
 */
#include "platform/primitives/noise_gauss.h"

#include <cmath>

namespace kvp {
namespace {

// Each step is reversible (xor-shift, odd multiplier), so distinct inputs give distinct outputs.
uint64_t mix64(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in (0, 1]: never 0, so the logarithm below stays finite.
double uniformOpen(uint64_t bits) { return (double(bits >> 11) + 1.0) * (1.0 / 9007199254740992.0); }

}  // namespace

float standardNormalSample(uint64_t seed, uint64_t n) {
    // Box-Muller: samples 2m and 2m+1 share one pair of uniforms.
    const uint64_t pair = n >> 1;
    const uint64_t key = mix64(seed ^ 0x6A09E667F3BCC909ull) ^ (pair * 0xD1B54A32D192ED03ull);
    const double u1 = uniformOpen(mix64(key));
    const double u2 = uniformOpen(mix64(key + 0x632BE59BD9B4E019ull));
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 6.283185307179586 * u2;
    // Samples 6 and 7 both belong to pair 3: the even one takes the cosine, the odd one the sine.
    return float((n & 1) ? radius * std::sin(angle) : radius * std::cos(angle));
}

Status addRandGauss32f(float* p, int step, Size roi, int channels, float mean, float stdDev, GaussNoiseState* state) {
    if (!p || !state) return kErrNullPtr;
    if (isEmpty(roi) || channels < 1) return kErrSize;
    const int rowValues = roi.width * channels;
    const uint64_t first = state->next;
    const uint64_t seed = state->seed;
    auto* base = reinterpret_cast<uint8_t*>(p);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < roi.height; ++y) {
        float* row = reinterpret_cast<float*>(base + ptrdiff_t(y) * step);
        // With 30 values per row and first = 100, row 2 starts at sample 160.
        const uint64_t n0 = first + uint64_t(y) * uint64_t(rowValues);
        for (int i = 0; i < rowValues; ++i) row[i] += mean + stdDev * standardNormalSample(seed, n0 + uint64_t(i));
    }
    state->next = first + uint64_t(roi.height) * uint64_t(rowValues);
    return kOk;
}

}  // namespace kvp
