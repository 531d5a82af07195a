// Additive Gaussian noise on float planes from a seeded pseudo-random
// sequence. The sequence is counter based: sample n depends only on the seed
// and n, so rows can be filled in parallel and the same seed always gives
// the same noise.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// Position in one pseudo-random sequence. Each call consumes as many samples
// as it adds, so consecutive calls on one state continue the sequence.
struct GaussNoiseState {
    uint64_t seed;
    uint64_t next;
};

inline GaussNoiseState gaussNoiseStart(uint64_t seed) { return {seed, 0}; }

// Sample n of the standard normal sequence for seed (mean 0, deviation 1).
float standardNormalSample(uint64_t seed, uint64_t n);

// Adds mean + stdDev * N(0, 1) to every float of roi.width * channels values
// in each of roi.height rows; samples are taken in memory order.
Status addRandGauss32f(float* p, int step, Size roi, int channels, float mean, float stdDev, GaussNoiseState* state);

}  // namespace kvp
