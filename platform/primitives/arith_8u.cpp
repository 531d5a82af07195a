/*
 * Runs integer byte arithmetic over whole planes: each function checks its planes, then hands
 * forEachRow a lambda that works out one row. A sample is widened to int64_t, combined with its
 * operand, divided by 2^scale with rounding, and only then clamped back to a byte, so no
 * intermediate result wraps. The checks come before the first write, so a refused call leaves the
 * destination as it was.
 */
#include "platform/primitives/arith_8u.h"

#include "platform/primitives/plane_loops.h"
#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

using detail::checkPlane;

// Calls op once per row, possibly from several threads, so op must not rely on row order or write
// anything shared. It passes y along so that op can find the matching row of a second plane.
template <typename Op>
void forEachRow(uint8_t* p, int step, Size roi, Op op) {
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    // Widening y first keeps the offset out of int range trouble: 50000 rows of 50000 bytes
    // already pass 2^31.
    for (int y = 0; y < roi.height; ++y) op(p + ptrdiff_t(y) * step, y);
}

}  // namespace

// With scale 1, 5 * 3 = 15 becomes 7.5 and rounds to 8; with scale 0, 200 * 2 = 400 is stored as
// 255.
Status mulC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi, int scale) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    forEachRow(p, step, roi, [&](uint8_t* row, int) {
        for (int x = 0; x < roi.width; ++x)
            row[x] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(row[x]) * value, scale));
    });
    return kOk;
}

// A negative difference survives until the clamp: 10 - 20 is stored as 0, where byte arithmetic
// would wrap to 246.
Status subC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi, int scale) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    forEachRow(p, step, roi, [&](uint8_t* row, int) {
        for (int x = 0; x < roi.width; ++x)
            row[x] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(row[x]) - value, scale));
    });
    return kOk;
}

Status sub8uInPlace(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int scale) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    forEachRow(dst, dstStep, roi, [&](uint8_t* row, int y) {
        const uint8_t* srow = src + ptrdiff_t(y) * srcStep;
        for (int x = 0; x < roi.width; ++x)
            row[x] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(row[x]) - srow[x], scale));
    });
    return kOk;
}

// Scaling precedes the clamp, so scale 1 gives a true mean: 255 + 254 = 509, halved to 254.5,
// rounds to the even 254.
Status addC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi, int scale) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    forEachRow(p, step, roi, [&](uint8_t* row, int) {
        for (int x = 0; x < roi.width; ++x)
            row[x] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(row[x]) + value, scale));
    });
    return kOk;
}

Status mul8uInPlace(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int scale) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    forEachRow(dst, dstStep, roi, [&](uint8_t* row, int y) {
        const uint8_t* srow = src + ptrdiff_t(y) * srcStep;
        for (int x = 0; x < roi.width; ++x)
            row[x] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(row[x]) * srow[x], scale));
    });
    return kOk;
}

// dst may be a or b itself with the same step, because a sample depends only on its own position;
// a shifted overlap would read samples already replaced.
Status sub8u(const uint8_t* a, int aStep, const uint8_t* b, int bStep, uint8_t* dst, int dstStep, Size roi, int scale) {
    if (Status s = checkPlane(a, aStep, roi); s != kOk) return s;
    if (Status s = checkPlane(b, bStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    forEachRow(dst, dstStep, roi, [&](uint8_t* row, int y) {
        const uint8_t* arow = a + ptrdiff_t(y) * aStep;
        const uint8_t* brow = b + ptrdiff_t(y) * bStep;
        for (int x = 0; x < roi.width; ++x)
            row[x] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(arow[x]) - brow[x], scale));
    });
    return kOk;
}

}  // namespace kvp
