// The 13 x 13 blend weights that are 1 at the centre of a picture and fall
// to 0 towards its edges; enlarged to the picture's size, they fade a
// recovered or smoothed result into what the picture held before.
#pragma once
#include <array>

constexpr int kCentreWeightSide = 13;

// Row-major, 13 floats a row (a row step of 52 bytes). Rows 0 and 12 and
// columns 0, 1, 11 and 12 are 0; the centre (6, 6) is 1.
extern const std::array<float, kCentreWeightSide * kCentreWeightSide> centreWeightTable;
