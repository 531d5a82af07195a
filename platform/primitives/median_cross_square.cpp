/*
 * Takes medians over cross or square windows. The public functions check the mask size and hand
 * medianRows a gather callback that writes exactly taps samples around one pixel; medianRows
 * checks pointers and region, then selects the middle sample. The callbacks read src around a
 * pixel while other results are already being written, so src and dst must not overlap.
 */
#include "platform/primitives/median_cross_square.h"

#include <algorithm>
#include <vector>

#include "platform/primitives/plane_loops.h"

namespace kvp {
namespace {

template <typename T, typename Gather>
Status medianRows(const T* src, int srcStep, T* dst, int dstStep, Size roi, int taps, Gather gather) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
#pragma omp parallel if (detail::worthParallel(roi))
    {
        // Declared inside the parallel region so that each thread owns one window and reuses it
        // for its pixels.
        std::vector<T> window(static_cast<size_t>(taps));
#pragma omp for schedule(static)
        for (int y = 0; y < roi.height; ++y) {
            T* d = detail::rowAt(dst, dstStep, y);
            for (int x = 0; x < roi.width; ++x) {
                gather(x, y, window.data());
                // A full sort is not needed: only the element at taps / 2 must be in its sorted
                // place. taps is odd, so that element is the true median, such as index 4 of 9.
                std::nth_element(window.begin(), window.begin() + taps / 2, window.end());
                d[x] = window[size_t(taps / 2)];
            }
        }
    }
    return kOk;
}

template <typename T>
T sampleAt(const T* src, int srcStep, int x, int y) {
    return detail::rowAt(src, srcStep, y)[x];
}

template <typename T>
Status medianCross(const T* src, int srcStep, T* dst, int dstStep, Size roi, int maskSize) {
    if (maskSize != 3 && maskSize != 5) return kErrBadArg;
    const int reach = maskSize / 2;
    // The centre plus four arms of reach samples: 5 taps for maskSize 3, 9 for maskSize 5.
    return medianRows(src, srcStep, dst, dstStep, roi, 4 * reach + 1, [&](int x, int y, T* w) {
        *w++ = sampleAt(src, srcStep, x, y);
        for (int k = 1; k <= reach; ++k) {
            *w++ = sampleAt(src, srcStep, x - k, y);
            *w++ = sampleAt(src, srcStep, x + k, y);
            *w++ = sampleAt(src, srcStep, x, y - k);
            *w++ = sampleAt(src, srcStep, x, y + k);
        }
    });
}

}  // namespace

Status medianCross16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, Size roi, int maskSize) {
    return medianCross(src, srcStep, dst, dstStep, roi, maskSize);
}

Status medianCross8u(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int maskSize) {
    return medianCross(src, srcStep, dst, dstStep, roi, maskSize);
}

Status medianSquare16s(const int16_t* src, int srcStep, int16_t* dst, int dstStep, Size roi, int maskSize) {
    // An odd size keeps the window centred on the pixel; size 1 has reach 0 and simply copies the
    // source.
    if (maskSize < 1 || maskSize % 2 == 0) return kErrBadArg;
    const int reach = maskSize / 2;
    return medianRows(src, srcStep, dst, dstStep, roi, maskSize * maskSize, [&](int x, int y, int16_t* w) {
        for (int dy = -reach; dy <= reach; ++dy) {
            const int16_t* r = detail::rowAt(src, srcStep, y + dy);
            for (int dx = -reach; dx <= reach; ++dx) *w++ = r[x + dx];
        }
    });
}

}  // namespace kvp
