// Moving per-pixel data between a full-resolution picture and a sampling
// grid whose cells are `step` pixels wide (the linear colour model's
// coefficient planes travel this way).
#pragma once
#include <opencv2/core.hpp>

namespace kvlegacy {

// Samples the picture (CV_8UC4, B, G, R, A), its trimap and known mask
// (CV_8UC1) at (y * step, x * step) for every point of the grid, the output
// colour plane's size. A known sample is copied (mask byte as it is); an
// unknown one takes the label (0 or 255), mask 255 and colour of the nearest
// known background (trimap < 10) or foreground (> 245) pixel of its window
// [-step/2, step/2), the class with fewer such pixels winning (ties to
// foreground), and records that pixel's column and row offsets (CV_32SC1).
// Throws a text when the planes' types or sizes do not fit the grid.
void downSampleAIC(const cv::Mat& picture, const cv::Mat& trimap, const cv::Mat& mask, cv::Mat& outColour,
                   cv::Mat& outTrimap, cv::Mat& outMask, cv::Mat& outColumnOffset, cv::Mat& outRowOffset, int step);

// Writes every sample value at its cell's centre moved by its offsets into
// an output plane otherwise empty, then fills the rest from the pyramid.
// Targets outside the output are dropped. Throws a text when the planes'
// types or sizes do not fit.
void upsampleRecover_a1a2a3bPyramidMemorySave(const cv::Mat& samples, const cv::Mat& columnOffsets,
                                              const cv::Mat& rowOffsets, cv::Mat& output, int step);

}  // namespace kvlegacy
