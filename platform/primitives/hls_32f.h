// RGB to HLS and back on interleaved three-channel float pixels, every
// channel on the 0..1 scale (hue as a fraction of the full turn).
#pragma once
#include "platform/primitives/prim_types.h"

namespace kvp {

Status rgbToHls32fC3(const float* src, int srcStep, float* dst, int dstStep, Size roi);
// Expects H, L, S within 0..1.
Status hlsToRgb32fC3(const float* src, int srcStep, float* dst, int dstStep, Size roi);

}  // namespace kvp
