// The 9x9 matting affinity of one 3x3 window and the way the window
// builders store it: 45 upper entries and the row sums.
#pragma once

#include <cstdint>

constexpr int kWindowPixels = 9;
constexpr int kWindowEntries = 45;
constexpr int64_t kEntriesReservedPerWindow = 81;

// W(k, l) = (1 + (I_k - m)' (S + eps/9 I)^-1 (I_l - m)) / 9 for the colours
// I (channel c of pixel k at c * 9 + k), in double precision.
void windowAffinity(const double colours[27], double epsilon, double w[kWindowPixels][kWindowPixels]);

// Adds window affinities to a builder's arrays.
struct WindowEntrySink {
    float* values;
    int32_t* rows;
    int32_t* cols;
    float* rowSums;
    int count = 0;
    void add(const int32_t pixel[kWindowPixels], const double w[kWindowPixels][kWindowPixels]);
};
