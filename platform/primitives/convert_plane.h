// Inside the kit: one plane converted by OpenCV, samples scaled on the way
// (dst = src * alpha + beta). OpenCV's saturating conversion rounds to
// nearest with halves to even, as the kit's conversions must.
#pragma once

#include "platform/primitives/prim_types.h"

namespace kvp::detail {

// srcDepth and dstDepth are OpenCV depth codes; roi counts pixels of
// `channels` interleaved samples. Steps are in bytes, whole samples only.
Status convertPlane(const void* src, int srcStep, int srcDepth, void* dst, int dstStep, int dstDepth, Size roi,
                    int channels, double alpha = 1.0, double beta = 0.0);

}  // namespace kvp::detail
