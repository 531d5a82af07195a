// Filling the empty elements of a float plane from an image pyramid. An
// element is empty when it is at most -9.9e19; empties are written as -1e20.
#pragma once
#include <opencv2/core.hpp>

namespace kvlegacy {

constexpr float kEmptyAtMost = -9.9e19f;
constexpr float kEmptyValue = -1e20f;
// What the coarsest level holds when the plane has no valid element at all.
constexpr float kAllEmptyFill = 0.0f;

inline bool isEmptyElement(float v) { return v <= kEmptyAtMost; }

// Every empty element takes the value of the first coarser level that holds
// one at its place; valid elements keep theirs. A plane without a single
// valid element ends filled with kAllEmptyFill. Anything but a CV_32FC1
// plane is left alone.
void pyramidFill_32f(cv::Mat& plane);

int countEmptyPixels_32f(const cv::Mat& plane);

// One reduction: coarse (r, c) is the mean of the valid elements of the
// finer 2 x 2 block at rows 2r, 2r + 1 and columns 2c, 2c + 1 (the last
// block of an odd length moves back by one; a length of 1 has one-element
// blocks), or empty. The coarse plane has the halved, rounded-up size.
void pyramidFillD_32f(const cv::Mat& finer, cv::Mat& coarser);
// One fill: every empty element of a block takes its coarse value; an
// element two blocks share keeps the earlier block's (above, or left).
void pyramidFillU_32f(const cv::Mat& coarser, cv::Mat& finer);

}  // namespace kvlegacy
