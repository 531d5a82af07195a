// Drivers of the multi-level alpha solve: they put reduced or region images
// into the form the solve takes and turn its result back into mask bytes
// (computed pixels even, user-marked pixels exactly as they were).
#pragma once

#include <opencv2/core/mat.hpp>

#include "kv_compute.h"

// picture: 8-bit B,G,R,A; alpha: 8-bit, target alpha at marked pixels;
// knownMap: 8-bit, 255 at marked pixels and 0 elsewhere; all of one size.
// Marked pixels end with their entry byte, the others with the solved alpha,
// bit 0 clear. Returns 1, or -5 when the picture holds no marked pixel at
// all (nothing is then solved). Failures are thrown.
int kvKeepCutToAlphaDeci(const cv::Mat& picture, cv::Mat& alpha, const cv::Mat& knownMap);

// Solves the unmarked pixels of the record's region of the trimap in place
// and writes nothing outside the region or into the record. `refine` is
// handed to the solve. Returns 1, or -5 when the region holds no marked
// pixel (its bytes then end as they were). Failures are thrown; after one,
// the region may be left in working values.
int kvKeepCutToAlphaOriginal(KVPSStructMsk2* rec, int refine);
