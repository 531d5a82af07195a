#include "platform/primitives/arith_32f.h"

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

// p op= src, row by row in parallel.
template <typename Op>
Status binaryInPlace(const float* src, int srcStep, float* p, int step, Size roi, Op op) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const float* rs = rowAt(src, srcStep, y);
        float* rp = rowAt(p, step, y);
        for (int x = 0; x < roi.width; ++x) rp[x] = op(rp[x], rs[x]);
    }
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
    return binaryInPlace(src, srcStep, p, step, roi, [](float d, float s) { return d / s; });
}

Status mulC32fInPlace(float value, float* p, int step, Size roi) {
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        float* rp = rowAt(p, step, y);
        for (int x = 0; x < roi.width; ++x) rp[x] *= value;
    }
    return kOk;
}

Status addProduct8u32f(const uint8_t* a, int aStep, const uint8_t* b, int bStep, float* p, int step, Size roi) {
    if (Status s = checkPlane(a, aStep, roi); s != kOk) return s;
    if (Status s = checkPlane(b, bStep, roi); s != kOk) return s;
    if (Status s = checkPlane(p, step, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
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
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const uint8_t* rs = rowAt(src, srcStep, y);
        float* rd = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) rd[x] = float(rs[x]);
    }
    return kOk;
}

Status convert32f8u(const float* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    if (Status s = checkPlane(src, srcStep, roi); s != kOk) return s;
    if (Status s = checkPlane(dst, dstStep, roi); s != kOk) return s;
#pragma omp parallel for schedule(static) if (worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        const float* rs = rowAt(src, srcStep, y);
        uint8_t* rd = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) rd[x] = roundSaturate<uint8_t>(rs[x]);
    }
    return kOk;
}

}  // namespace kvp
