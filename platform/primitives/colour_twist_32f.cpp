/*
 * Treats the samples at one position in three separate planes as one colour and replaces them with
 * three weighted sums plus offsets, without clamping the results.
 */
#include "platform/primitives/colour_twist_32f.h"

#include "platform/primitives/plane_loops.h"

namespace kvp {

Status colorTwist32fP3InPlace(float* const planes[3], const int steps[3], Size roi, const float twist[3][4]) {
    if (!planes || !planes[0] || !planes[1] || !planes[2] || !steps || !twist) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        float* p0 = detail::rowAt(planes[0], steps[0], y);
        float* p1 = detail::rowAt(planes[1], steps[1], y);
        float* p2 = detail::rowAt(planes[2], steps[2], y);
        for (int x = 0; x < roi.width; ++x) {
            // All three inputs are read before anything is stored, since later outputs would
            // otherwise use an already changed p0[x].
            const float c0 = p0[x], c1 = p1[x], c2 = p2[x];
            float out[3];
            // A row of {0.5, 0.5, 0, 10} turns the colour (20, 40, 7) into 10 + 20 + 0 + 10 = 40.
            for (int k = 0; k < 3; ++k) out[k] = twist[k][0] * c0 + twist[k][1] * c1 + twist[k][2] * c2 + twist[k][3];
            p0[x] = out[0];
            p1[x] = out[1];
            p2[x] = out[2];
        }
    }
    return kOk;
}

}  // namespace kvp
