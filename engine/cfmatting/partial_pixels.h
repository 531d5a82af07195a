// Partial pixels: mask bytes that are neither clearly kept nor clearly cut,
// the only ones whose colours the recoveries estimate.
#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

// A partial pixel's mask byte v satisfies kPartialAbove < v <= kPartialUpTo.
constexpr int kPartialAbove = 5;
constexpr int kPartialUpTo = 249;

inline bool isPartialPixel(uint8_t v) { return v > kPartialAbove && v <= kPartialUpTo; }

// The number of partial pixels of an 8-bit one-channel matrix (or view).
int numCompPixelsRecoverComputeOnly(const cv::Mat& mask);
