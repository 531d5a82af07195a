// Plane copies and fills.
#pragma once
#include <cstdint>

#include "platform/primitives/prim_types.h"

namespace kvp {

// Copies roi.width * pixelBytes bytes of each of roi.height rows.
Status copyPlane(const void* src, int srcStep, void* dst, int dstStep, Size roi, int pixelBytes);
Status copy8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi);
Status set8u(uint8_t value, uint8_t* dst, int dstStep, Size roi);
Status set32f(float value, float* dst, int dstStep, Size roi);

}  // namespace kvp
