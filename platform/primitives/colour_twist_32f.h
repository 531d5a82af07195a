// An affine 3 x 4 colour transform applied in place to three float planes.
#pragma once
#include "platform/primitives/prim_types.h"

namespace kvp {

// out_k = t[k][0] c0 + t[k][1] c1 + t[k][2] c2 + t[k][3], single precision.
Status colorTwist32fP3InPlace(float* const planes[3], const int steps[3], Size roi, const float twist[3][4]);

}  // namespace kvp
