/*
 * Arithmetic on float planes and conversions between 8-bit and float planes. Each operation first
 * checks its planes against the region and returns the first failing status before any pixel is
 * written. The work then goes row by row, in parallel when worthParallel says the region merits
 * it.
 */
#include "platform/primitives/arith_32f.h"

#include "platform/primitives/plane_loops.h"
#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

using detail::checkPlane;
using detail::rowAt;
using detail::worthParallel;

// p op= src, row by row in parallel.
template <typename Op>
Status binaryInPlace(const float* src, int srcStep, float* p, int step, Size roi, Op op) {
    // Both checks come before the loop, so a rejected source leaves p as it was.
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    detail::combineRowsInPlace(src, srcStep, p, step, roi, worthParallel(roi), op);
    return kOk;
}

}  // namespace

Status add32fInPlace(const float* src, int srcStep, float* p, int step, Size roi) {
    return binaryInPlace(src, srcStep, p, step, roi, [](float d, float s) { return d + s; });
}

Status mul32fInPlace(const float* src, int srcStep, float* p, int step, Size roi) {
    return binaryInPlace(src, srcStep, p, step, roi, [](float d, float s) { return d * s; });
}

Status div32fInPlace(const float* src, int srcStep, float* p, int step, Size roi) {
    // The order of operands matters here: d is the value already in p and s the divisor. Zero
    // divisors are not filtered, so under IEEE rules 6 / 0 gives infinity and 0 / 0 gives NaN.
    return binaryInPlace(src, srcStep, p, step, roi, [](float d, float s) { return d / s; });
}

Status mulC32fInPlace(float value, float* p, int step, Size roi) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    // The plane is both source and destination, which works because each result depends on its own
    // pixel alone.
    detail::mapRows(p, step, p, step, roi, worthParallel(roi), [value](float v) { return v * value; });
    return kOk;
}

// Adds to p instead of overwriting it, so the caller must initialise p before the first call. A
// product is at most 255 * 255 = 65025. Whole-number sums stay exact in a float up to 16777216, so
// from zero 258 such products (16776450) still add up without rounding.
Status addProduct8u32f(const uint8_t* a, int aStep, const uint8_t* b, int bStep, float* p, int step, Size roi) {
    if (Status s = checkPlane(a, aStep, roi); s != kOk) return s;
    if (Status s = checkPlane(b, bStep, roi); s != kOk) return s;
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    // An iteration writes only row y of p, so threads share no output as long as the rows don't
    // overlap.
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* ra = rowAt(a, aStep, y);
        const uint8_t* rb = rowAt(b, bStep, y);
        float* rp = rowAt(p, step, y);
        for (int x = 0; x < roi.width; ++x) rp[x] += float(ra[x]) * float(rb[x]);
    }
    return kOk;
}

Status convert8u32f(const uint8_t* src, int srcStep, float* dst, int dstStep, Size roi) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    // Every 8-bit value has an exact float, so nothing is lost in this direction.
    detail::mapRows(src, srcStep, dst, dstStep, roi, worthParallel(roi), [](uint8_t v) { return float(v); });
    return kOk;
}

Status convert32f8u(const float* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    // Goes through roundSaturate because a plain cast is undefined for floats that don't fit a
    // byte, such as 300 or -5, and would cut off fractions.
    detail::mapRows(src, srcStep, dst, dstStep, roi, worthParallel(roi),
                    [](float v) { return roundSaturate<uint8_t>(v); });
    return kOk;
}

}  // namespace kvp
