// Resizes a matrix into a caller-allocated matrix of the target size and the
// same type, mapping the pixel squares of the whole source onto those of the
// whole destination.
#pragma once

#include <opencv2/core.hpp>

// Texts thrown (as const char*) by resizeNX.
inline constexpr const char* kResizeOutNotAllocated = "downSizeNX - out is not allocated";
inline constexpr const char* kResizeTypeMismatch = "downSizeNX - out type does not match input type";
inline constexpr const char* kResizeBufferFailed = "ERROR - resizeNX - ippsMalloc_8u(pBufferSize)";
inline constexpr const char* kResizeUnsupportedType = "ERROR - resizeNX - type";

// `interpolation` is the primitives kit's code (kvp::kInterCubic = 4 is
// cubic), not an OpenCV one. fx and fy are not read: the scale follows from
// the two sizes. Equal sizes copy. CV_8UC1, CV_16UC1, CV_32FC1, CV_8UC3,
// CV_16UC3, CV_32FC3 and CV_8UC4 are resized; for CV_8UC4 the fourth channel of
// out keeps its value. Nothing is written into out before a throw.
void resizeNX(const cv::Mat& in, cv::Mat& out, double fx, double fy, int interpolation);
