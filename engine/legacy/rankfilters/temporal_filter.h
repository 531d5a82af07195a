// A five-tap weighted filter along a sequence of equal-sized frames:
// frame i becomes w0 f(i-2) + w1 f(i-1) + w2 f(i) + w3 f(i+1) + w4 f(i+2)
// over the unfiltered frames. The first two and last two frames, and every
// frame of a sequence of 4 or fewer, stay unchanged. Return 0; a failed
// work image throws 102.
#pragma once
#include "core/img.h"

namespace kvlegacy {

int temporalFilter5(GIMG<float>** frames, int count, const float* weights);
// Each weight applies to all three channels.
int temporalFilter5(IMG3<float>** frames, int count, const float* weights);

}  // namespace kvlegacy
