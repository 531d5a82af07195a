// Small helpers shared by the resampling tests: filling 8-bit planes and
// reading them back.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/img.h"

namespace resampling_test {

inline void fillRandom(IMG<uchar, 1>& img, uint32_t seed, int lo = 0, int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    for (int y = 0; y < img.roiHeight; ++y)
        for (int x = 0; x < img.roiWidth; ++x) img.roiRow(y)[x] = uchar(dist(rng));
}

inline void fillConstant(IMG<uchar, 1>& img, uchar v) {
    for (int y = 0; y < img.roiHeight; ++y)
        for (int x = 0; x < img.roiWidth; ++x) img.roiRow(y)[x] = v;
}

inline uchar at(const IMG<uchar, 1>& img, int x, int y) { return img.roiRow(y)[x]; }
inline void put(IMG<uchar, 1>& img, int x, int y, uchar v) { img.roiRow(y)[x] = v; }

// The region's pixels, row by row.
inline std::vector<uchar> pixels(const IMG<uchar, 1>& img) {
    std::vector<uchar> out;
    out.reserve(size_t(img.roiWidth) * size_t(img.roiHeight));
    for (int y = 0; y < img.roiHeight; ++y)
        for (int x = 0; x < img.roiWidth; ++x) out.push_back(img.roiRow(y)[x]);
    return out;
}

// n / 16 rounded to nearest, halves to even, written out the long way.
inline int divide16HalfEven(int n) {
    int q = n / 16;
    const int r = n % 16;
    if (r > 8 || (r == 8 && q % 2 == 1)) ++q;
    return q;
}

}  // namespace resampling_test
