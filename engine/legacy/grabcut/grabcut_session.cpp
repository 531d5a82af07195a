/*
 * Runs OpenCV's GrabCut with labels and colour models that outlive the single run.
 * grabCutSessionRun turns the plane and the hard marks into labels, decides whether the models are
 * learnt again or only evaluated, and overwrites the plane with 255 or 0. The session owns the
 * three matrices and frees them when it is deleted.
 */
#include "legacy/grabcut/grabcut_session.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kInset = 5;
constexpr uint8_t kBackgroundBelow = 10;
constexpr uint8_t kForegroundAbove = 245;
constexpr int kIterations = 3;

cv::Rect innerRect(const GrabCutSession& s) {
    return cv::Rect(kInset, kInset, s.width - 2 * kInset, s.height - 2 * kInset);
}

// A border 5 pixels wide becomes sure background and the inside probable foreground; a side of 10
// pixels or less leaves no inside.
void initialLabels(GrabCutSession& s) {
    s.labels->setTo(cv::GC_BGD);
    const cv::Rect inner = innerRect(s);
    if (inner.width > 0 && inner.height > 0) (*s.labels)(inner).setTo(cv::GC_PR_FGD);
    s.labelsReady = true;
}

void relabel(GrabCutSession& s, const uint8_t* plane, int planeStep, const uint8_t* hard, int hardStep) {
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* p = plane + ptrdiff_t(y) * planeStep;
        const uint8_t* h = hard + ptrdiff_t(y) * hardStep;
        uint8_t* l = s.labels->ptr<uint8_t>(y);
        for (int x = 0; x < s.width; ++x) {
            // Bytes from 10 to 245 match neither test and keep the label of the previous run, or
            // of initialLabels on the first one.
            if (p[x] < kBackgroundBelow) l[x] = h[x] ? cv::GC_BGD : cv::GC_PR_BGD;
            else if (p[x] > kForegroundAbove) l[x] = h[x] ? cv::GC_FGD : cv::GC_PR_FGD;
        }
    }
}

}  // namespace

GrabCutSession::GrabCutSession(int w, int h)
    : width(w),
      height(h),
      lastHardSum(0.0),
      bgdModel(new cv::Mat()),
      fgdModel(new cv::Mat()),
      labels(new cv::Mat(h, w, CV_8UC1)),
      labelsReady(false) {}

GrabCutSession::~GrabCutSession() {
    delete fgdModel;
    delete bgdModel;
    delete labels;
}

// On a new session an all-zero hard plane sums to the stored 0 and reports no change, which is why
// the caller tests for the first run separately.
int GrabCutSession::hardMarksChanged(const uint8_t* hard, int hardStep) {
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* h = hard + ptrdiff_t(y) * hardStep;
        int64_t row = 0;
        for (int x = 0; x < width; ++x) row += h[x];
        sum += double(row);
    }
    if (std::llround(sum) == std::llround(lastHardSum)) return 0;
    lastHardSum = sum;
    return 1;
}

GrabCutSession* grabCutSessionCreate(int width, int height) { return new GrabCutSession(width, height); }

void grabCutSessionDelete(GrabCutSession* session) { delete session; }

int grabCutSessionRun(const uint8_t* rgb, int rgbStep, int width, int height, uint8_t* plane, int planeStep,
                      const uint8_t* hard, int hardStep, GrabCutSession* s) {
    // The labels are the session's size: another size would be written out
    // of bounds.
    if (!s || width != s->width || height != s->height || !rgb || !plane || !hard) return kGrabCutWrongSize;
    const cv::Mat image(height, width, CV_8UC3, const_cast<uint8_t*>(rgb), size_t(rgbStep != 0 ? rgbStep : width * 3));
    // The first run always learns: evaluating with models never learnt has
    // nothing to evaluate.
    const bool firstRun = !s->labelsReady;
    if (firstRun) initialLabels(*s);
    relabel(*s, plane, planeStep, hard, hardStep);
    // Called on the first run too, so that its sum is stored; otherwise the second run would
    // compare with 0 and learn again from the same marks.
    const bool changed = s->hardMarksChanged(hard, hardStep) != 0;
    // OpenCV reads the rectangle only in its GC_INIT_WITH_RECT mode; in both modes used here the
    // labels decide.
    cv::grabCut(image, *s->labels, innerRect(*s), *s->bgdModel, *s->fgdModel, kIterations,
                changed || firstRun ? cv::GC_INIT_WITH_MASK : cv::GC_EVAL);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = plane + ptrdiff_t(y) * planeStep;
        const uint8_t* l = s->labels->ptr<uint8_t>(y);
        // Odd labels are foreground: 1 and 3 give 255, 0 and 2 give 0.
        for (int x = 0; x < width; ++x) p[x] = (l[x] & 1) ? 255 : 0;
    }
    return 0;
}
