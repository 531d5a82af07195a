// Row-aligned plane allocation: each row starts on a 32-byte boundary and
// the step is the row size rounded up to a multiple of 32.
#pragma once
#include <cstddef>

namespace kvp {

constexpr int kPlaneRowAlign = 32;

// Returns null when the size is not positive or memory is short; *step then
// still holds the step the plane would have had.
void* allocPlane(int rowBytes, int rows, int* step);
void freePlane(void* p);

}  // namespace kvp
