// Moves between a one-byte plane and one channel of a four-byte-pixel image.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// Copies every byte of the plane into every fourth byte of dst; dst points at
// the chosen channel of the first pixel.
Status copy8uC1C4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);
// Sets every fourth byte of dst (one channel) to value.
Status set8uC4Channel(uint8_t value, uint8_t* dst, int dstStep, Size roi);

}  // namespace kvp
