#include "compute/solve_drivers.h"

#include <algorithm>

#include "compute/marks_restore.h"
#include "compute/multilevel_solve.h"
#include "compute/phase_common.h"
#include "core/img.h"
#include "platform/primitives/copy_set.h"

namespace {

constexpr const char* kDeciBadInput = "kvKeepCutToAlphaDeci - inputs differ in type or size";

// Colour plane c of the solve is channel 2 - c of a B,G,R,A picture: red,
// green, blue.
constexpr int kRedGreenBlue[3] = {2, 1, 0};

cv::Mat viewOf(GIMG<uchar>& plane) {
    return cv::Mat(plane.roiHeight, plane.roiWidth, CV_8UC1, plane.roi, size_t(plane.step));
}

// Solves the work alpha in place from the picture's colours and the known
// map, the marks put back afterwards from a copy taken first. With
// `separate` the marks are first split into known map and working values
// (bit 0 takes bit 1, so that clearing bit 0 later gives unmarked bytes
// back). The solve reads the picture as three planes of one step: they are
// filled in one pass over it.
int solveKeepingMarks(const uchar* bgra, int bgraStep, GIMG<uchar>& workAlpha, GIMG<uchar>& known, int refine,
                      bool separate) {
    const int w = workAlpha.roiWidth, h = workAlpha.roiHeight;
    cv::Mat alphaView = viewOf(workAlpha);
    cv::Mat knownView = viewOf(known);
    GIMG<uchar> saved(w, h);
    kvp::copy8u(workAlpha.roi, workAlpha.step, saved.roi, saved.step, workAlpha.roiSize());

    int result;
    {
        GIMG<uchar> red(w, h), green(w, h), blue(w, h);
        GIMG<uchar>* const planes[3] = {&red, &green, &blue};
        cv::Mat channels[3] = {viewOf(red), viewOf(green), viewOf(blue)};
        splitChannels(cv::Mat(h, w, CV_8UC4, const_cast<uchar*>(bgra), size_t(bgraStep)), kRedGreenBlue, channels);
        if (separate) separateMarks(alphaView, knownView);
        result = kvMapAlphaProc(planes, &known, &workAlpha, refine, true);
    }
    restoreMarksWhereKnown(alphaView, viewOf(saved), knownView);
    return result;
}

}  // namespace

int kvKeepCutToAlphaDeci(const cv::Mat& picture, cv::Mat& alpha, const cv::Mat& knownMap) {
    const int w = picture.cols, h = picture.rows;
    if (picture.type() != CV_8UC4 || alpha.type() != CV_8UC1 || knownMap.type() != CV_8UC1 || alpha.cols != w ||
        alpha.rows != h || knownMap.cols != w || knownMap.rows != h)
        throw kDeciBadInput;
    if (w <= 0 || h <= 0) return 1;

    GIMG<uchar> workAlpha(w, h, alpha.data, int(alpha.step));
    GIMG<uchar> known(w, h, const_cast<uchar*>(knownMap.data), int(knownMap.step));
    return solveKeepingMarks(picture.data, int(picture.step), workAlpha, known, 1, false);
}

int kvKeepCutToAlphaOriginal(KVPSStructMsk2* rec, int refine) {
    // A region reaching outside the picture is cut to the picture, so that
    // nothing outside it is read or written.
    const int x0 = std::max(rec->roiX, 0), y0 = std::max(rec->roiY, 0);
    const int x1 = std::min<int64_t>(int64_t(rec->roiX) + rec->roiWidth, rec->width);
    const int y1 = std::min<int64_t>(int64_t(rec->roiY) + rec->roiHeight, rec->height);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return 1;

    uchar* trimapOrigin = rec->trimap + ptrdiff_t(y0) * rec->trimapStep + x0;
    const uchar* imageOrigin = rec->image + ptrdiff_t(y0) * rec->imageStep + ptrdiff_t(x0) * 4;

    GIMG<uchar> workAlpha(w, h, trimapOrigin, rec->trimapStep);
    GIMG<uchar> known(w, h);
    return solveKeepingMarks(imageOrigin, rec->imageStep, workAlpha, known, refine, true);
}
