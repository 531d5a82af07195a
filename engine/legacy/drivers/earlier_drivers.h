// Earlier compute drivers over a mask record: the pyramid driver over the
// multi-level alpha step, the quick-mode compute as a routine of its own,
// and the single-stroke hue model.
#pragma once

#include <opencv2/core/mat.hpp>

#include "kv_compute.h"

// Result of the pyramid driver when the record cannot be used.
constexpr int kPyramidDriverBadRecord = -1000;

// Alpha for the free pixels of the record's region through kvMapAlphaProc;
// every mark keeps its byte and only the upper seven bits of the others
// change. Returns 1 (also with too few marks, nothing changed), an int code
// raised inside, -1 out of memory, -1000 any other failure; on failure the
// region holds again what it held on entry.
int kvKeepCutToAlphaPyramid(KVPSStructMsk2* rec, int refine);

// The quick compute without the progress reset: 1, -6 with the failure
// text, or an int code thrown inside; the marks of the whole picture are in
// place afterwards, also on failure.
int kvComputeAlphaInQuickMode(KVPSStructMsk2* rec);

// The bilateral kernel side for an output of rows x cols: odd, at least 3.
int singleStrokeKernel(int rows, int cols);
// Alpha from the hue histogram of the stroke's pixels, back-projected onto
// the picture and smoothed by a bilateral filter. Throws cv::Exception for
// unsuitable inputs and std::bad_alloc when memory runs out.
void computeAlphaSingleStroke(const cv::Mat& picture, cv::Mat& alpha, const cv::Mat& stroke);
