// Moves between a one-channel plane and one channel of an interleaved image
// of n channels, 8-bit and 16-bit samples.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// src points at the chosen channel of the first pixel; every n-th sample
// goes to the plane.
Status copy8uCnC1(const uint8_t* src, int srcStep, int srcChannels, uint8_t* dst, int dstStep, Size roi);
Status copy16uCnC1(const uint16_t* src, int srcStep, int srcChannels, uint16_t* dst, int dstStep, Size roi);
// dst points at the chosen channel of the first pixel; the plane's samples
// go to every n-th sample, the other channels untouched.
Status copy8uC1Cn(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int dstChannels, Size roi);
Status copy16uC1Cn(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, int dstChannels, Size roi);

}  // namespace kvp
