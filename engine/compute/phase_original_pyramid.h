// The phase for region computes of moderate size: the region reduced by an
// integer factor, its border held at the present alpha (except along sides on
// the picture's edge), the reduced region solved by the original-resolution
// driver, and the alpha brought back with the linear colour model. With
// smoothing, the reduced alpha is filtered and a filtered full-resolution
// alpha is blended into the centre of the region.
#pragma once

#include <opencv2/core.hpp>

#include "kv_compute.h"

// Reduction rule of the high-quality setting (negative strength): area per
// unit of the factor, the cap, and the quotient below which nothing is
// reduced.
constexpr float kOriginalHiResAreaPerFactor = 40000.0f;
constexpr float kOriginalHiResMaxFactor = 8.0f;
constexpr float kOriginalNoReductionBelow = 1.1f;
// Rule of the other setting (strength 0 or more): area per unit and the
// least factor.
constexpr double kOriginalAreaPerFactor = 62500.0;
constexpr double kOriginalMinFactor = 2.0;

// The factor d by the rule the strength selects, starting from the incoming
// decimation factor, before any limit for narrow regions.
int originalPyramidFactor(int regionWidth, int regionHeight, float strength, int incomingFactor);

// The weights of the centre blend for a W x H region: the centre weight table
// enlarged by cubic interpolation. Throws std::bad_alloc when the
// enlargement's scratch cannot be allocated.
cv::Mat cubicCentreWeights(int width, int height);

// trimap = trimap x (1 - m) + filtered x m, integer part, kept within
// 0..255 (cubic weights may leave 0..1 a little).
void blendIntoCentre(cv::Mat& trimap, const cv::Mat& filtered, const cv::Mat& weights);

// The full-resolution smoothing pass: a bilateral-filtered copy of the region
// blended into its centre. Returns false, the region unchanged, when the
// strength is too small or the filter refuses its kernel; a failed scratch
// allocation throws std::bad_alloc with the region unchanged.
bool smoothIntoCentre(cv::Mat& trimap, float strength);

// Declared with the other phases in compute/phases.h as well.
void computeAlphaOriginalPyramid(KVPSStructMsk2* rec, bool smooth, float strength);
