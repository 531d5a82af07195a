// How the older window builders store a window's affinities: 45 upper
// entries and the row sums, 81 entries reserved per window.
#pragma once

#include <cstdint>

#include "cfmatting/window_affinity.h"

constexpr int64_t kEntriesReservedPerWindow = 81;

// Adds window affinities to a builder's arrays.
struct WindowEntrySink {
    float* values;
    int32_t* rows;
    int32_t* cols;
    float* rowSums;
    int count = 0;
    void add(const int32_t pixel[kWindowPixels], const double w[kWindowPixels][kWindowPixels]);
};
