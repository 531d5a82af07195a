#include "compute/phase_kdtree_hires.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "compute/compute_entry.h"
#include "compute/kdtree_tiler.h"
#include "compute/linear_colour_model.h"
#include "compute/marks_restore.h"
#include "compute/mask_byte.h"
#include "compute/nearest_reduction.h"
#include "compute/phase_common.h"
#include "compute/phases.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"

namespace {

constexpr int kMinModelSide = 3;
// Share of the phase's progress that the leaves fill.
constexpr float kHiResTilerProgressShare = 0.5f;

}  // namespace

void frameRegionKnownMap(cv::Mat& known, const KVPSStructMsk2* rec, int W, int H) {
    const int w = known.cols, h = known.rows;
    const cv::Scalar on(255), off(0);
    cv::rectangle(known, cv::Point(0, 0), cv::Point(w - 1, h - 1), on, kHiResFrameThickness, cv::LINE_8, 0);
    if (rec->roiX < kHiResPictureEdgeMargin)
        cv::line(known, cv::Point(0, 0), cv::Point(0, h - 1), off, kHiResFrameThickness, cv::LINE_8, 0);
    if (rec->roiY < kHiResPictureEdgeMargin)
        cv::line(known, cv::Point(0, 0), cv::Point(w - 1, 0), off, kHiResFrameThickness, cv::LINE_8, 0);
    if (rec->roiX + W > rec->width - kHiResPictureEdgeMargin)
        cv::line(known, cv::Point(w - 1, 0), cv::Point(w - 1, h - 1), off, kHiResFrameThickness, cv::LINE_8, 0);
    if (rec->roiY + H > rec->height - kHiResPictureEdgeMargin)
        cv::line(known, cv::Point(0, h - 1), cv::Point(w - 1, h - 1), off, kHiResFrameThickness, cv::LINE_8, 0);
}

HiResWorkSize hiResWorkSize(int regionWidth, int regionHeight, int incomingFactor) {
    const float f = float(incomingFactor);
    const float r = float(int64_t(regionWidth) * regionHeight) / kHiResAreaPerFactor;
    const float m = f > r ? r : f;
    HiResWorkSize s;
    s.factor = int(std::max(m, float(kHiResMinFactor)));
    s.width = regionWidth / s.factor;
    s.height = regionHeight / s.factor;
    if (s.width < kHiResMinWorkWidth) {
        const int enlargedHeight = int((float(kHiResMinWorkWidth) / float(regionWidth)) * float(regionHeight));
        const bool bounded = double(kHiResMinWorkWidth) * enlargedHeight <= kHiResMaxEnlargedArea &&
                             regionWidth * kHiResMaxEnlargement >= kHiResMinWorkWidth;
        if (bounded) {
            s.width = kHiResMinWorkWidth;
            s.height = enlargedHeight;
        } else {
            // A narrow region enlarged to the minimum width would grow with
            // its height without bound (2 x 100 pixels to 501 x 25050), and a
            // tiny one would only multiply its work (30 x 49 to 501 x 818):
            // keep its proportions within the bound, never above its own size.
            const double k = std::min(1.0, std::sqrt(kHiResMaxEnlargedArea / (double(regionWidth) * regionHeight)));
            s.width = std::max(1, int(regionWidth * k));
            s.height = std::max(1, int(regionHeight * k));
        }
    }
    return s;
}

void computeAlphaKDTreeHiRes(KVPSStructMsk2* rec, bool smooth, float strength) {
    appendTraceLog(" computeAlphaKDTreeHiRes - location 1");
    const int W = std::max(rec->roiWidth, 0), H = std::max(rec->roiHeight, 0);
    cv::Mat trimap = regionTrimap(rec, W, H);
    const cv::Mat picture = regionPicture(rec, W, H);
    // The full-size known map is never needed: the marks are counted and
    // reduced before they are separated, and only the reduced map is made.
    if (rec->regionMode == 0) {
        if (tooFewMarks(countUnseparatedMarks(trimap))) {
            recoverBrushInfo(rec);
            throw int(ENGINE_ERR_FEW_MARKS);
        }
    }
    // An empty region has nothing to compute (a whole picture has already
    // failed above for want of unknown pixels).
    if (W == 0 || H == 0) return;
    // Reported at once: on a large picture the reductions below and the
    // first leaf take long enough for a window to look frozen.
    progressStackTick();
    appendTraceLog(" computeAlphaKDTreeHiRes - location 2");

    HiResWorkSize work = hiResWorkSize(W, H, decimationFactor);
    decimationFactor = work.factor;
    if (work.height < kMinModelSide) {
        // Too flat to reduce: an empty work image, or one too low for the
        // colour model's 3 x 3 windows. Solve at the region's own size.
        work.width = W;
        work.height = H;
    }
    const int w = work.width, h = work.height;

    cv::Mat workKnown(h, w, CV_8UC1), workAlpha(h, w, CV_8UC1);
    cv::Mat workPicture(h, w, CV_8UC4, cv::Scalar::all(0));
    // Nearest reduction picks bytes, so separating after it gives what
    // reducing the separated planes would.
    reduceNearest(trimap, workAlpha);
    separateMarks(workAlpha, workKnown);
    toWorkingValues(trimap);
    reduceNearestPicture(picture, workPicture);
    cv::Mat colour[3];
    for (int c = 0; c < 3; ++c) {
        colour[c].create(h, w, CV_8UC1);
        cv::extractChannel(workPicture, colour[c], c);
    }
    appendTraceLog(" computeAlphaKDTreeHiRes - location 3");
    progressStackTick();

    if (rec->regionMode != 0) frameRegionKnownMap(workKnown, rec, W, H);

    appendTraceLog(" computeAlphaKDTreeHiRes - location 4a");
    uchar* planes[3] = {colour[0].data, colour[1].data, colour[2].data};
    KDTreeTiler tiler(workKnown.data, int(workKnown.step), planes, int(colour[0].step), workAlpha.data,
                      int(workAlpha.step), w, h);
    tiler.split(tiler.root);
    tiler.checkMemoryUsage(tiler.root);
    appendTraceLog(" computeAlphaKDTreeHiRes - location 4d");
    appendTraceLog(" computeAlphaKDTreeHiRes - location 4n");
    // The leaves report into a level of their own, so that the enlargement
    // to full size, the longest stretch on a large picture, keeps the rest
    // of the bar to report along its way.
    progressStackPush(kHiResTilerProgressShare);
    tiler.compAlphaKDTreeBothPasses(tiler.root, [] { appendTraceLog(" computeAlphaKDTreeHiRes - location 4"); });
    progressStackPop();
    for (cv::Mat& c : colour) c.release();
    workKnown.release();
    appendTraceLog(" computeAlphaKDTreeHiRes - location 5");

    if (smooth) smoothAlphaBilateral(workAlpha, strength, false);

    cv::Mat spare1, spare2;
    computeUpsampled_a1a2a3b_memorySave(workAlpha, workPicture, spare1, spare2, picture, cv::Mat(), trimap,
                                        decimationFactor);
    workAlpha.release();
    workPicture.release();

    if (smooth) smoothAlphaBilateral(trimap, strength, true);
    appendTraceLog(" computeAlphaKDTreeHiRes - done");
}
