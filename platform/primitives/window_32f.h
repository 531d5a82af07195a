// Window functions and constant arithmetic on float vectors.
#pragma once
#include "platform/primitives/prim_types.h"

namespace kvp {

// p[k] *= (alpha + 1) / 2 - cos(2 pi k / (n - 1)) / 2 - (alpha / 2) cos(4 pi k / (n - 1)); n at least 3.
Status winBlackman32fInPlace(float* p, int n, float alpha);
// p[k] -= value
Status subC32fInPlace(float value, float* p, int n);

}  // namespace kvp
