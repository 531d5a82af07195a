// The trimap picture as the engine's mask bytes, and the check that it holds
// what a compute needs, in words a user understands.
#pragma once
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace kvcut {

// Trimap grey levels: KEEP from this level up, CUT up to the other.
constexpr int kKeepFromGrey = 250;
constexpr int kCutUpToGrey = 5;
// The engine solves only when it has this many pixels to compute.
constexpr int kFewestComputePixels = 3;

// KEEP 255, CUT 1, COMPUTE 126 (the engine's mask bytes).
cv::Mat maskFromTrimap(const cv::Mat& grey);

// One sentence per missing kind of mark; empty when the trimap is usable.
std::vector<std::string> missingMarks(const cv::Mat& grey);

}  // namespace kvcut
