// The state of a GrabCut segmentation kept from one run to the next: the
// label matrix and the two colour models, learnt again only when the hard
// marks change.
#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>

struct GrabCutSession {
    int32_t width;
    int32_t height;
    double lastHardSum;  // byte sum of the hard marks when the models were last learnt
    cv::Mat* bgdModel;
    cv::Mat* fgdModel;
    cv::Mat* labels;  // height x width, 8-bit: 0 sure BG, 1 sure FG, 2 probable BG, 3 probable FG
    bool labelsReady;

    GrabCutSession(int width, int height);
    ~GrabCutSession();
    GrabCutSession(const GrabCutSession&) = delete;
    GrabCutSession& operator=(const GrabCutSession&) = delete;

    // 1 and the new sum stored when the rounded byte sum of the hard plane
    // differs from the stored one; else 0.
    int hardMarksChanged(const uint8_t* hard, int hardStep);
};

// Result of a run at a size other than the session's: refused, nothing written.
constexpr int kGrabCutWrongSize = -1;

GrabCutSession* grabCutSessionCreate(int width, int height);
void grabCutSessionDelete(GrabCutSession* session);

// Relabels from the plane (below 10 background, above 245 foreground; sure
// where the hard byte is set), runs three GrabCut iterations (learning the
// models on the first run and whenever the hard marks changed, else only
// evaluating) and writes 255 / 0 for foreground / background into the
// plane. rgbStep 0 means packed rows. Returns 0, or kGrabCutWrongSize.
// OpenCV's errors reach the caller.
int grabCutSessionRun(const uint8_t* rgb, int rgbStep, int width, int height, uint8_t* plane, int planeStep,
                      const uint8_t* hard, int hardStep, GrabCutSession* session);
