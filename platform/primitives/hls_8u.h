// 8-bit RGB <-> HLS conversion of four-byte pixels. The first byte of a
// pixel is read as red and the third as blue; the fourth byte of the
// destination is left as it was. H covers 0..360 degrees as 0..255,
// L = (max + min) / 2 and S are scaled to 0..255.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

Status rgbToHls8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);
Status hlsToRgb8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);

}  // namespace kvp
