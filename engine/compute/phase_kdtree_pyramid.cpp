#include "compute/phase_kdtree_pyramid.h"

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "compute/kdtree_tiler.h"
#include "compute/marks_restore.h"
#include "compute/mask_byte.h"
#include "compute/phase_common.h"
#include "compute/phases.h"
#include "core/image_pyramid.h"
#include "core/img.h"
#include "core/progress_stack.h"

namespace {

constexpr int kPyramidLevels = 1;
constexpr int kBlueGreenRed[3] = {0, 1, 2};
// cv::rectangle refuses thicker lines; a frame this thick covers any level.
constexpr int kMaxFrameThickness = 32767;

// The guided up-sampling leaves the odd pixels of the first row and column
// and the last column(s) and row(s) of the region as they were; there an
// unmarked pixel would keep its working value (a COMPUTE pixel would end as
// 126). They take their nearest up-sampled neighbours instead.
void fillUnreachedEdges(IMG<uchar, 1>& fine, int coarseWidth, int coarseHeight) {
    const int W = fine.roiWidth, H = fine.roiHeight;
    const int lastX = 2 * std::min(W / 2, coarseWidth) - 2;  // last column the passes write
    const int lastY = 2 * std::min(H / 2, coarseHeight) - 2;
    if (lastX < 0 || lastY < 0) return;
    uchar* top = fine.roiRow(0);
    for (int x = 1; x < lastX; x += 2) top[x] = uchar((top[x - 1] + top[x + 1] + 1) / 2);
    for (int y = 1; y < lastY; y += 2) {
        const uchar above = fine.roiRow(y - 1)[0], below = fine.roiRow(y + 1)[0];
        fine.roiRow(y)[0] = uchar((above + below + 1) / 2);
    }
    for (int y = 0; y <= lastY; ++y) {
        uchar* r = fine.roiRow(y);
        std::fill(r + lastX + 1, r + W, r[lastX]);
    }
    for (int y = lastY + 1; y < H; ++y) std::copy_n(fine.roiRow(lastY), W, fine.roiRow(y));
}

// A region under two pixels wide or high leaves the up-sampling nothing to
// work on: level 1 is then enlarged by repetition.
void enlargeByRepetition(const IMG<uchar, 1>& coarse, IMG<uchar, 1>& fine) {
    for (int y = 0; y < fine.roiHeight; ++y) {
        const uchar* c = coarse.roiRow(std::min(y / 2, coarse.roiHeight - 1));
        uchar* f = fine.roiRow(y);
        for (int x = 0; x < fine.roiWidth; ++x) f[x] = c[std::min(x / 2, coarse.roiWidth - 1)];
    }
}

// KEEP and CUT marks take the picture's pixel in the colour buffer.
void copyPictureAtMarks(KVPSStructMsk2* rec, const cv::Mat& marks) {
    if (!rec->colour) return;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < marks.rows; ++y) {
        const uint8_t* s = marks.ptr<uint8_t>(y);
        const uint8_t* picture = rec->image + ptrdiff_t(rec->roiY + y) * rec->imageStep + ptrdiff_t(rec->roiX) * 4;
        uint8_t* colour = rec->colour + ptrdiff_t(rec->roiY + y) * rec->colourStep + ptrdiff_t(rec->roiX) * 4;
        for (int x = 0; x < marks.cols; ++x)
            if (s[x] == kMaskKeep || s[x] == kMaskCut) std::copy_n(picture + 4 * x, 4, colour + 4 * x);
    }
}

}  // namespace

int kdTreePyramidFrameThickness(int regionMode) {
    const long long t = 2LL * regionMode + 1;
    return int(std::clamp<long long>(t, 1, kMaxFrameThickness));
}

void computeAlphaKDTreePyramid(KVPSStructMsk2* rec) {
    const int W = rec->roiWidth, H = rec->roiHeight;
    if (W <= 0 || H <= 0) return;
    // The trimap region is the level-0 alpha, solved in place; the picture
    // is only read, through one split into the blue, green and red planes
    // the pyramid and the up-sampling take.
    cv::Mat trimap = regionTrimap(rec, W, H);
    cv::Mat channels[3];
    splitChannels(regionPicture(rec, W, H), kBlueGreenRed, channels);
    cv::Mat known(H, W, CV_8UC1);
    separateMarks(trimap, known);

    GIMG<uchar> blue(W, H, channels[0].data, int(channels[0].step));
    GIMG<uchar> green(W, H, channels[1].data, int(channels[1].step));
    GIMG<uchar> red(W, H, channels[2].data, int(channels[2].step));
    GIMG<uchar> knownLevel0(W, H, known.data, int(known.step));
    GIMG<uchar> alphaLevel0(W, H, trimap.data, int(trimap.step));
    GIMG<uchar>* const colourLevel0[3] = {&blue, &green, &red};

    ImagePyramid pyramid;
    pyramid.build(colourLevel0, &knownLevel0, &alphaLevel0, kPyramidLevels);
    IMG<uchar, 1>& known1 = *pyramid.trimap(1);
    IMG<uchar, 1>& alpha1 = *pyramid.alpha(1);
    const int w1 = alpha1.roiWidth, h1 = alpha1.roiHeight;

    // Level 1 has its own known map now: the level-0 one keeps the marks'
    // entry bytes for the write-back instead of a copy of the trimap.
    cv::Mat& marks = known;
    marksFromWorkingValues(trimap, marks);

    if (rec->regionMode == 0) {
        const int kw = known1.roiWidth, kh = known1.roiHeight;
        const cv::Mat knownView(kh, kw, CV_8UC1, known1.roi, size_t(known1.step));
        const cv::Mat alphaView(kh, kw, CV_8UC1, alpha1.roi, size_t(alpha1.step));
        if (tooFewMarks(countMarks(alphaView, knownView))) {
            restoreMarks(trimap, marks);
            throw int(ENGINE_ERR_FEW_MARKS);
        }
    } else {
        cv::Mat frame(h1, w1, CV_8UC1, known1.roi, size_t(known1.step));
        cv::rectangle(frame, cv::Point(0, 0), cv::Point(w1 - 1, h1 - 1), cv::Scalar(255),
                      kdTreePyramidFrameThickness(rec->regionMode), cv::LINE_8, 0);
    }

    {
        uchar* planes1[3] = {pyramid.plane(0, 1)->roi, pyramid.plane(1, 1)->roi, pyramid.plane(2, 1)->roi};
        KDTreeTiler tiler(known1.roi, known1.step, planes1, pyramid.plane(0, 1)->step, alpha1.roi, alpha1.step, w1, h1);
        tiler.split(tiler.root);
        tiler.checkMemoryUsage(tiler.root);
        tiler.compAlphaKDTreeBothPasses(tiler.root);
    }

    if (W < 2 || H < 2) {
        enlargeByRepetition(alpha1, alphaLevel0);
    } else {
        for (int n = pyramid.levels; n >= 1; --n) pyramid.upsampleLevel(n);
        fillUnreachedEdges(alphaLevel0, w1, h1);
    }
    restoreMarks(trimap, marks);
    copyPictureAtMarks(rec, marks);

    progressStackPush(kKDTreePyramidDoneWeight);
    progressStackPop();
    pyramid.release();
}
