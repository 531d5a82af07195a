/*
 * Applies per-byte operations to whole planes. Each function checks its arguments before it writes
 * anything, then works row by row, in parallel once the region is large enough, through the shared
 * row helpers or a loop of its own. checkPlane asks only for a positive step, so the caller must
 * make each step cover a full row.
 */
#include "platform/primitives/pixel_ops_8u.h"

#include <cstdlib>

#include "platform/primitives/plane_loops.h"
#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

using detail::checkPlane;
using detail::rowAt;
using detail::worthParallel;

}  // namespace

Status absDiff8u(const uint8_t* a, int aStep, const uint8_t* b, int bStep, uint8_t* dst, int dstStep, Size roi) {
    if (Status s = checkPlane(a, aStep, roi); s != kOk) return s;
    if (Status s = checkPlane(b, bStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* ra = rowAt(a, aStep, y);
        const uint8_t* rb = rowAt(b, bStep, y);
        uint8_t* rd = rowAt(dst, dstStep, y);
        // Widened to int so that the difference can go negative: 10 - 250 gives -240, stored as
        // 240.
        for (int x = 0; x < roi.width; ++x) rd[x] = uint8_t(std::abs(int(ra[x]) - int(rb[x])));
    }
    return kOk;
}

Status add8uInPlace(const uint8_t* src, int srcStep, uint8_t* p, int step, Size roi, int scale) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    // The sum is formed in 64 bits, so it cannot wrap before scaling: 200 + 101 = 301 saturates to
    // 255 at scale 0, and at scale 1 becomes 150.5, which rounds to the even 150.
    detail::combineRowsInPlace(src, srcStep, p, step, roi, worthParallel(roi), [scale](uint8_t d, uint8_t v) {
        return saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(d) + v, scale));
    });
    return kOk;
}

Status lut8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, const uint8_t* table, Size roi) {
    if (!table) return kErrNullPtr;
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    detail::mapRows(src, srcStep, dst, dstStep, roi, worthParallel(roi), [table](uint8_t v) { return table[v]; });
    return kOk;
}

Status lut8uInPlace(const uint8_t* table, uint8_t* p, int step, Size roi) {
    // Source and destination coincide here, which works because mapRows reads each sample before
    // it writes the same position.
    return lut8u(p, step, p, step, table, roi);
}

Status andC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
    // Bits that are clear in value are cleared in the plane: 0xF0 turns 0x5A into 0x50.
    detail::mapRows(p, step, p, step, roi, worthParallel(roi), [value](uint8_t v) { return uint8_t(v & value); });
    return kOk;
}

Status copy8uMasked(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, const uint8_t* mask, int maskStep,
                    Size roi) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
    if (Status s = checkPlane(mask, maskStep, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* rs = rowAt(src, srcStep, y);
        const uint8_t* rm = rowAt(mask, maskStep, y);
        uint8_t* rd = rowAt(dst, dstStep, y);
        // A nonzero mask byte of whatever value selects the pixel, so masks of 1 and of 255 act
        // alike.
        for (int x = 0; x < roi.width; ++x)
            if (rm[x]) rd[x] = rs[x];
    }
    return kOk;
}

Status copyChannelC4C1(const uint8_t* src, int srcStep, int channel, uint8_t* dst, int dstStep, Size roi) {
    if (channel < 0 || channel > 3) return kErrBadArg;
    // roi counts pixels, so a source row spans 4 * roi.width bytes while a destination row spans
    // roi.width.
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        // Offsetting the row start by channel lets the loop step by whole pixels: channel 2 reads
        // bytes 2, 6, 10 and so on.
        const uint8_t* rs = rowAt(src, srcStep, y) + channel;
        uint8_t* rd = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) rd[x] = rs[4 * x];
    }
    return kOk;
}

}  // namespace kvp
