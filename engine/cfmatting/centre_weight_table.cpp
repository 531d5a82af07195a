#include "cfmatting/centre_weight_table.h"

namespace {

constexpr int kCentre = kCentreWeightSide / 2;

// The top-left quadrant, rows and columns 0..6; the other three mirror it
// about the centre row and the centre column.
constexpr float kQuadrant[kCentre + 1][kCentre + 1] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.001f, 0.003f, 0.005f, 0.009f, 0.01f},
    {0.0f, 0.0f, 0.0108f, 0.0292f, 0.0592f, 0.0904f, 0.1041f},
    {0.0f, 0.0f, 0.0292f, 0.0785f, 0.1592f, 0.2432f, 0.2802f},
    {0.0f, 0.0f, 0.0592f, 0.1592f, 0.3227f, 0.4932f, 0.5681f},
    {0.0f, 0.0f, 0.0904f, 0.2432f, 0.4932f, 0.7537f, 0.8682f},
    {0.0f, 0.0f, 0.1041f, 0.2802f, 0.5681f, 0.8682f, 1.0f},
};

constexpr int mirrored(int i) { return i <= kCentre ? i : kCentreWeightSide - 1 - i; }

constexpr std::array<float, kCentreWeightSide * kCentreWeightSide> buildTable() {
    std::array<float, kCentreWeightSide * kCentreWeightSide> t{};
    for (int r = 0; r < kCentreWeightSide; ++r)
        for (int c = 0; c < kCentreWeightSide; ++c) t[r * kCentreWeightSide + c] = kQuadrant[mirrored(r)][mirrored(c)];
    return t;
}

}  // namespace

// Constant-initialised, so static initialisers elsewhere may read it.
constinit const std::array<float, kCentreWeightSide* kCentreWeightSide> centreWeightTable = buildTable();
