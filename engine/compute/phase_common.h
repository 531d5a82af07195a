// Small steps the compute phases and the smart paint share over a mask
// record: views of its region, the split of marks from working values, the
// growth of its region and the reduction of the planes the model solves on.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

#include "kv_compute.h"

// A width x height view of a plane at the record's region corner; `type`
// gives the bytes a pixel (CV_8UC1 for mask planes, CV_8UC4 for pictures).
cv::Mat recordRegionView(unsigned char* plane, int step, int type, const KVPSStructMsk2* rec, int width, int height);

// The record's region of its trimap and of its picture, width x height.
cv::Mat regionTrimap(KVPSStructMsk2* rec, int width, int height);
cv::Mat regionPicture(const KVPSStructMsk2* rec, int width, int height);

// Every mark becomes known (255, else 0), every byte its working value.
void separateMarks(cv::Mat& trimap, cv::Mat& known);
// Every byte its working value, where the known map is not wanted.
void toWorkingValues(cv::Mat& trimap);

// Turns the known map of separateMarks into the marks' entry bytes (0
// elsewhere), read back from the working values still in `working`: a
// mark's working value differs from its entry byte only in bit 0, which the
// mark had set. Serves where the known map is no longer needed and the
// marks must be put back later, instead of a copy of the whole trimap.
void marksFromWorkingValues(const cv::Mat& working, cv::Mat& known);

// Three channels of a four-channel picture, `channels[c]` into planes[c]
// (allocated at the picture's size unless they already have it), in one
// pass over the picture.
void splitChannels(const cv::Mat& picture, const int (&channels)[3], cv::Mat (&planes)[3]);

// Mark counts over working values and their known map: unknown where the
// map is 0, otherwise KEEP (255) or CUT (0).
struct MarkCounts {
    long long keep, cut, unknown;
};
MarkCounts countMarks(const cv::Mat& working, const cv::Mat& known);
// The same counts from a trimap whose marks are not yet separated.
MarkCounts countUnseparatedMarks(const cv::Mat& trimap);

// Too few marks to compute from: fewer than 3 unknown pixels, or no KEEP or
// no CUT mark.
inline bool tooFewMarks(const MarkCounts& n) { return n.unknown < 3 || n.cut < 1 || n.keep < 1; }

// Grows the record's region in place (see growRegion).
void growRecordRegion(KVPSStructMsk2* rec);

// The smoothing of both region phases: the kit's Gaussian bilateral filter
// over a one-byte plane, its border replicated by half the k x k kernel
// (k = 10% of the shorter side, odd, at least 3), range parameter 255 x
// strength, spatial parameter k, sampling step 1 for a reduced pass and
// growing with the kernel in the full-resolution pass. The result goes to
// `filtered` (the plane's size). False, `filtered` not to be used, when
// 255 x strength is not above kMinSmoothingRangeSigma, the plane is empty,
// or the kit refuses the kernel; a failed scratch allocation throws
// std::bad_alloc.
constexpr float kMinSmoothingRangeSigma = 0.01f;
bool bilateralSmoothed(const cv::Mat& plane, float strength, bool fullResolutionPass, cv::Mat& filtered);
// The same filter applied in place; the plane is left exactly as it was
// wherever bilateralSmoothed gives false.
bool smoothAlphaBilateral(cv::Mat& plane, float strength, bool fullResolutionPass);
int smoothingKernel(int width, int height);
int smoothingStep(int kernel, bool fullResolutionPass);

// The planes of a region reduced by a whole factor for the colour model.
struct ReducedPlanes {
    cv::Mat known;    // one byte a pixel
    cv::Mat trimap;   // one byte a pixel
    cv::Mat picture;  // four bytes a pixel; the fourth channel stays 0
};

// Nearest reduction of known map, trimap and picture (all of the trimap's
// size) to (width / factor) x (height / factor).
ReducedPlanes reduceByFactor(const cv::Mat& known, const cv::Mat& trimap, const cv::Mat& picture, int factor);
