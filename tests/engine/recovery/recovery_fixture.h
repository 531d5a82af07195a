// Planes and records for the colour-recovery tests, and slow references
// that follow the recoveries step by step, one cell after another, with
// plain OpenCV calls and loops.
#pragma once
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "kv_compute.h"
#include "synth/synthetic_composite.h"

namespace rectest {

// The three planes a recovery reads and writes, packed or with padded rows.
struct Planes {
    int width = 0, height = 0;
    int imageStep = 0, trimapStep = 0, colourStep = 0;
    std::vector<uint8_t> image, trimap, colour;

    cv::Mat imageMat() { return cv::Mat(height, width, CV_8UC4, image.data(), size_t(imageStep)); }
    cv::Mat trimapMat() { return cv::Mat(height, width, CV_8UC1, trimap.data(), size_t(trimapStep)); }
    cv::Mat colourMat() { return cv::Mat(height, width, CV_8UC4, colour.data(), size_t(colourStep)); }
};

// padding: extra bytes at the end of every row of every plane.
Planes planesOf(const kvsynth::Composite& c, int padding = 0);

// The mask a perfect compute would leave: marks as they are, computed
// pixels holding the true alpha with bit 0 clear.
void useTrueAlphaAsMask(Planes& p, const kvsynth::Composite& c);

// A record over the planes with steps as stored (0 when packed == true).
KVPSStructMsk2 recordOver(Planes& p, bool packed = false);

// The grid recovery walked one cell at a time as described for it.
int referenceGridRecovery(cv::Mat image, cv::Mat trimap, cv::Mat colour, ProgressFn progress, void* user);
inline int referenceGridRecovery(Planes& p, ProgressFn progress, void* user) {
    return referenceGridRecovery(p.imageMat(), p.trimapMat(), p.colourMat(), progress, user);
}

// The cell recovery step by step: reduced copies, cells one at a time,
// enlargement, detail, restore, centre-weighted blend.
void referenceCellRecovery(Planes& p);

// The 13 x 13 centre weights as a matrix, built from the quadrant.
cv::Mat centreWeightsFromQuadrant();

// A window of a composite as a composite of its own.
kvsynth::Composite cropComposite(const kvsynth::Composite& c, const cv::Rect& r);

// Mean colour error against the true F over the band pixels (true alpha
// at least 0.1) inside `area`.
double bandErrorInside(const kvsynth::Composite& c, const uint8_t* bgrx, int stride, const cv::Rect& area);

}  // namespace rectest
