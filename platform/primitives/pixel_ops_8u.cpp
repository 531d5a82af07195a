#include "platform/primitives/pixel_ops_8u.h"

#include <cstdlib>
#include <type_traits>

#include "platform/primitives/rounding.h"

namespace kvp {
namespace {

Status checkPlane(const void* p, int step, Size roi) {
    if (!p) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step <= 0) return kErrStep;
    return kOk;
}

// Small planes run on the calling thread: waking the workers costs more.
inline bool worthParallel(Size roi) { return int64_t(roi.width) * roi.height >= 16384; }

template <typename T>
T* rowAt(T* base, int step, int y) {
    using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + ptrdiff_t(y) * step);
}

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
        for (int x = 0; x < roi.width; ++x) rd[x] = uint8_t(std::abs(int(ra[x]) - int(rb[x])));
    }
    return kOk;
}

Status add8uInPlace(const uint8_t* src, int srcStep, uint8_t* p, int step, Size roi, int scale) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* rs = rowAt(src, srcStep, y);
        uint8_t* rp = rowAt(p, step, y);
        for (int x = 0; x < roi.width; ++x)
            rp[x] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(rp[x]) + rs[x], scale));
    }
    return kOk;
}

Status lut8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, const uint8_t* table, Size roi) {
    if (!table) return kErrNullPtr;
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* rs = rowAt(src, srcStep, y);
        uint8_t* rd = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) rd[x] = table[rs[x]];
    }
    return kOk;
}

Status lut8uInPlace(const uint8_t* table, uint8_t* p, int step, Size roi) { return lut8u(p, step, p, step, table, roi); }

Status andC8uInPlace(uint8_t value, uint8_t* p, int step, Size roi) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        uint8_t* rp = rowAt(p, step, y);
        for (int x = 0; x < roi.width; ++x) rp[x] &= value;
    }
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
        for (int x = 0; x < roi.width; ++x)
            if (rm[x]) rd[x] = rs[x];
    }
    return kOk;
}

Status copyChannelC4C1(const uint8_t* src, int srcStep, int channel, uint8_t* dst, int dstStep, Size roi) {
    if (channel < 0 || channel > 3) return kErrBadArg;
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* rs = rowAt(src, srcStep, y) + channel;
        uint8_t* rd = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) rd[x] = rs[4 * x];
    }
    return kOk;
}

}  // namespace kvp
