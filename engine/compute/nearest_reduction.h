// Nearest-neighbour reduction of the phases' planes through the kit's
// square-pixel resize: the whole source onto the whole destination, no shift.
#pragma once

#include <opencv2/core.hpp>

// Reduces two one-channel 8-bit planes of one size into two destinations of
// one (smaller) size, sharing one work buffer.
void reduceNearestPair(const cv::Mat& first, cv::Mat& lowFirst, const cv::Mat& second, cv::Mat& lowSecond);

// Reduces a four-channel 8-bit picture; the fourth channel of the destination
// is left as it was (the models read only blue, green and red).
void reduceNearestPicture(const cv::Mat& picture, cv::Mat& lowPicture);
