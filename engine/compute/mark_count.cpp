#include "compute/mark_count.h"

namespace {
// Small windows are counted on the calling thread: waking the workers costs
// more than the count.
constexpr int64_t kParallelFrom = 16384;
}  // namespace

int64_t countMarkedBytes(const uchar* origin, int step, int width, int height) {
    if (!origin || width <= 0 || height <= 0) return 0;
    int64_t marked = 0;
#pragma omp parallel for schedule(static) reduction(+ : marked) if (int64_t(width) * height >= kParallelFrom)
    for (int y = 0; y < height; ++y) {
        const uchar* row = origin + ptrdiff_t(y) * step;
        int64_t n = 0;
        for (int x = 0; x < width; ++x) n += row[x] & 1;
        marked += n;
    }
    return marked;
}

int64_t countPixelsToSolve(const IMG<uchar, 1>& trimap) {
    const int64_t area = int64_t(trimap.roiWidth) * trimap.roiHeight;
    if (area <= 0) return 0;
    return area - countMarkedBytes(trimap.roi, trimap.step, trimap.roiWidth, trimap.roiHeight);
}
