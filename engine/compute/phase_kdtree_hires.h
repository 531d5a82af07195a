// The high-resolution KD-tree phase: alpha solved on a reduced copy of the
// region (at least 501 pixels wide) tile by tile, then brought back to full
// resolution with the local linear colour model. Optional bilateral smoothing
// of the reduced and of the full-resolution alpha.
#pragma once

#include <opencv2/core.hpp>

#include "kv_compute.h"

// Work size of the reduced solve.
constexpr int kHiResMinWorkWidth = 501;
constexpr float kHiResAreaPerFactor = 251001.0f;  // 501 x 501
// A region enlarged to the minimum width may reach this many work pixels,
// and its width may grow by at most this factor.
constexpr double kHiResMaxEnlargedArea = 4.0 * 251001.0;
constexpr int kHiResMaxEnlargement = 4;
constexpr int kHiResMinFactor = 2;

// Region frame that holds the present alpha fixed in a region compute, and
// the distance from the picture's edge within which a side is freed again.
constexpr int kHiResFrameThickness = 7;
constexpr int kHiResPictureEdgeMargin = 10;

struct HiResWorkSize {
    int factor;  // the factor O the phase leaves in decimationFactor
    int width;   // reduced size w x h
    int height;
};

// The reduction factor and the reduced size for a W x H region, starting from
// the given decimation factor. A height of 0 means the region is too flat
// to be reduced (see computeAlphaKDTreeHiRes).
HiResWorkSize hiResWorkSize(int regionWidth, int regionHeight, int incomingFactor);

// Region compute: a frame of known pixels along the reduced known map's
// border holds the region's present alpha fixed, except along the sides of
// the W x H region that lie within 10 pixels of the picture's edge, which
// are freed again (even where the user marked them).
void frameRegionKnownMap(cv::Mat& workKnown, const KVPSStructMsk2* rec, int regionWidth, int regionHeight);

// Declared with the other phases in compute/phases.h as well.
void computeAlphaKDTreeHiRes(KVPSStructMsk2* rec, bool smooth, float strength);
