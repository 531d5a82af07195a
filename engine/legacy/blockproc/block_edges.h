// Filling and smoothing the edges of a float block around the part read
// from the image.
#pragma once
#include <opencv2/core.hpp>

namespace kvlegacy {

// The first `top` rows copy row `top`, the last `bottom` rows copy the row
// above them, then in every row the first `left` and last `right` pixels take
// the nearest inner pixel. 1, or 0 for a block that is neither CV_32FC1 nor
// CV_32FC3.
int padBlockEdges(cv::Mat& block, int left, int top, int right, int bottom);

// Reworks the margin so that opposite block edges join smoothly, for
// operations that treat the block as periodic: the margins of each side are
// taken from a blur across the join of the opposite edges and fade towards
// the block's own values. The inner block is untouched. The fade's ramp and
// step are float for the interleaved processor, double for the planar one.
enum class RampPrecision { Single, Double };
void smoothWrapBorder(cv::Mat& block, int margin, RampPrecision ramp = RampPrecision::Single);

}  // namespace kvlegacy
