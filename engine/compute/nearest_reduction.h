// Nearest-neighbour reduction of the phases' planes through the kit's
// square-pixel resize: the whole source onto the whole destination, no shift.
#pragma once

#include <opencv2/core.hpp>

// The largest factor up to `factor` that leaves both reduced sides at least 3
// pixels long (the colour model fits 3 x 3 windows), and 1 (no reduction)
// for a side under 3 pixels: never an empty reduced image.
int limitReductionFactor(int factor, int width, int height);

// Reduces one one-channel 8-bit plane.
void reduceNearest(const cv::Mat& plane, cv::Mat& lowPlane);

// Reduces two one-channel 8-bit planes of one size into two destinations of
// one (smaller) size, sharing one work buffer.
void reduceNearestPair(const cv::Mat& first, cv::Mat& lowFirst, const cv::Mat& second, cv::Mat& lowSecond);

// Reduces a four-channel 8-bit picture; the fourth channel of the destination
// is left as it was (the models read only blue, green and red).
void reduceNearestPicture(const cv::Mat& picture, cv::Mat& lowPicture);
