// Moves between a one-channel plane and one channel of a three-channel
// interleaved image, 8-bit and 16-bit samples.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// src points at the chosen channel of the first pixel; every third sample
// goes to the plane.
Status copy8uC3C1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);
Status copy16uC3C1(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi);
// dst points at the chosen channel of the first pixel; the plane's samples
// go to every third sample.
Status copy8uC1C3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);
Status copy16uC1C3(const uint16_t* src, int srcStep, uint16_t* dst, int dstStep, Size roi);

}  // namespace kvp
