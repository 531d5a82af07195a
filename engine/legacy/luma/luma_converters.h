// Luma of host RGB pixels into one-channel OpenCV matrices, and the
// exchange between the engine's plane record (KVPImage) and matrices.
//
// The converters take the sample width and the place of R, G, B in a pixel
// from the host type code (1, 3, 5, 6, 17, 18, 33, 34); any other code is
// refused with 0 and dst untouched. y = (R wR + G wG) + B wB in single
// precision, capped and truncated; the weights are 0.299, 0.587, 0.114
// scaled between the 8-bit and the host's 15-bit scale (v <-> 128 v).
#pragma once
#include <vector>

#include <opencv2/core.hpp>

#include "kv_convert.h"

namespace kvlegacy {

// Signed 16-bit luma on the 15-bit scale (at most 32767). Returns 1, or 0
// for a refused code.
int PSRGB2Y16S(int type, const void* data, int rowBytes, int width, int height, cv::Mat& dst);
// 8-bit luma (at most 255).
int PSRGB2Y8U(int type, const void* data, int rowBytes, int width, int height, cv::Mat& dst);
// 8-bit luma of the width x height block at (x, y) of three planes R, G, B
// sharing rowBytes.
int planarPSRGB2Y8U(int type, void** planes, int rowBytes, int width, int height, int x, int y, cv::Mat& dst);

// CV_8U for type 65, CV_16S for every other value.
int KVPImageDepth(int type);
// 66 when sixteenBit is not 0, else 65.
int KVPImageTypeOf(int sixteenBit);
// The record points into the matrices (one to four; sizes from matrix 0).
// Returns 0; -1 with the record untouched for an empty list or more than
// four matrices.
int Mats2KVPImage(const std::vector<cv::Mat>& mats, KVPImage* out);
// Headers over the record's planes (planeCount 0 to 4), sharing its memory.
// Returns 0; -1 with the list untouched for another plane count.
int KVPImage2Mats(const KVPImage* in, std::vector<cv::Mat>& out);

}  // namespace kvlegacy
