/*
 * Counts pixels by testing bit 0 of each byte, summing each row into a local count and reducing
 * the rows across threads into a 64-bit total.
 */
#include "compute/comp_pixels.h"

#include <cstdint>

int numCompPixels(const GIMG<uchar>* image) {
    const int w = image->roiWidth, h = image->roiHeight;
    int64_t marked = 0;
#pragma omp parallel for schedule(static) reduction(+ : marked)
    for (int y = 0; y < h; ++y) {
        const uchar* row = image->roiRow(y);
        int64_t n = 0;
        for (int x = 0; x < w; ++x) n += row[x] & 1;
        marked += n;
    }
    // The loop counted set bits, so the clear ones are the rest: a 4 x 3 region with 5 marked
    // pixels gives 7.
    return int(int64_t(w) * h - marked);
}

int numCompPixels(const uchar* data, int step, int width, int height) {
    constexpr uchar kLowest = 6, kHighest = 249;
    int64_t partial = 0;
#pragma omp parallel for schedule(static) reduction(+ : partial)
    for (int y = 0; y < height; ++y) {
        const uchar* row = data + ptrdiff_t(y) * step;
        int64_t n = 0;
        for (int x = 0; x < width; ++x) n += (row[x] & 1) == 0 && row[x] >= kLowest && row[x] <= kHighest;
        partial += n;
    }
    return int(partial);
}
