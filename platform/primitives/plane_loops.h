// Argument checks and row loops shared by the kit's per-pixel operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/primitives/prim_types.h"

namespace kvp::detail {

// A plane needs a pointer, a non-empty region and a forward step.
inline Status checkPlane(const void* p, int step, Size roi) {
    if (!p) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step <= 0) return kErrStep;
    return kOk;
}

// As checkPlane, but the step must also hold a whole row of samples.
inline Status checkPlaneRow(const void* p, int step, Size roi, int sampleBytes) {
    if (!p) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step < roi.width * sampleBytes) return kErrStep;
    return kOk;
}

// Small planes run on the calling thread: waking the workers costs more.
inline bool worthParallel(Size roi) { return int64_t(roi.width) * roi.height >= 16384; }

template <typename T>
T* rowAt(T* base, int step, int y) {
    using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + ptrdiff_t(y) * step);
}

// dst = op(src), sample by sample, rows in parallel when asked. src may equal dst.
template <typename S, typename D, typename Op>
void mapRows(const S* src, int srcStep, D* dst, int dstStep, Size roi, bool parallel, Op op) {
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < roi.height; ++y) {
        const S* s = rowAt(src, srcStep, y);
        D* d = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) d[x] = op(s[x]);
    }
}

// p = op(p, src), sample by sample, rows in parallel when asked.
template <typename S, typename D, typename Op>
void combineRowsInPlace(const S* src, int srcStep, D* p, int step, Size roi, bool parallel, Op op) {
#pragma omp parallel for schedule(static) if (parallel)
    for (int y = 0; y < roi.height; ++y) {
        const S* s = rowAt(src, srcStep, y);
        D* d = rowAt(p, step, y);
        for (int x = 0; x < roi.width; ++x) d[x] = op(d[x], s[x]);
    }
}

}  // namespace kvp::detail
