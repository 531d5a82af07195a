// Conversions between 8-bit or 16-bit samples and single-precision floats,
// for planes of one or more interleaved channels.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// dst = float(src); roi counts pixels of `channels` samples each.
Status convert8u32fCn(const uint8_t* src, int srcStep, float* dst, int dstStep, Size roi, int channels);
Status convert16u32fCn(const uint16_t* src, int srcStep, float* dst, int dstStep, Size roi, int channels);
// dst = src rounded to nearest, halves to even, saturated to the sample range.
Status convert32f8uCn(const float* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int channels);
Status convert32f16uCn(const float* src, int srcStep, uint16_t* dst, int dstStep, Size roi, int channels);

}  // namespace kvp
