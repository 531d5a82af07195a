#include "compute/phase_quick.h"

#include <algorithm>
#include <cstdint>

#include <opencv2/core.hpp>

#include "compute/compute_entry.h"
#include "compute/linear_colour_model.h"
#include "compute/marks_restore.h"
#include "compute/mask_byte.h"
#include "compute/nearest_reduction.h"
#include "compute/phase_common.h"
#include "compute/phases.h"
#include "compute/solve_drivers.h"

namespace {

constexpr float kQuickTargetSide = 400.0f;
constexpr float kQuickFactorBias = 0.95f;
constexpr float kQuickMaxFactor = 12.0f;

// Every byte becomes its working value; `marks` keeps the entry byte of each
// user mark (0 elsewhere), so that the marks of the whole picture can be put
// back exactly, whatever region the caller's backup covers.
MarkCounts separateAndCountMarks(cv::Mat& trimap, cv::Mat& marks) {
    long long keep = 0, cut = 0, unknown = 0;
#pragma omp parallel for schedule(static) reduction(+ : keep, cut, unknown)
    for (int y = 0; y < trimap.rows; ++y) {
        uint8_t* t = trimap.ptr<uint8_t>(y);
        uint8_t* m = marks.ptr<uint8_t>(y);
        for (int x = 0; x < trimap.cols; ++x) {
            const uint8_t v = t[x];
            const uint8_t w = toWorkingValue(v);
            t[x] = w;
            if (!isUserMark(v)) {
                m[x] = 0;
                ++unknown;
                continue;
            }
            m[x] = v;
            if (w == kMaskKeep) ++keep;
            else if (w == 0) ++cut;
        }
    }
    return {keep, cut, unknown};
}

// The solve reads a two-valued known map.
void makeTwoValued(cv::Mat& known) {
    for (int y = 0; y < known.rows; ++y) {
        uint8_t* k = known.ptr<uint8_t>(y);
        for (int x = 0; x < known.cols; ++x) k[x] = k[x] ? 255 : 0;
    }
}

}  // namespace

int quickDecimationFactor(int width, int height) {
    float f = float(std::max(width, height)) / kQuickTargetSide + kQuickFactorBias;
    f = std::max(f, 1.0f);
    f = std::min(f, kQuickMaxFactor);
    return int(f);
}

int quickSafeFactor(int factor, int width, int height) { return limitReductionFactor(factor, width, height); }

void computeAlphaInDeci(KVPSStructMsk2* rec) {
    const int W = rec->width, H = rec->height;
    if (W <= 0 || H <= 0) return;
    cv::Mat trimap(H, W, CV_8UC1, rec->trimap, size_t(rec->trimapStep));
    const cv::Mat picture(H, W, CV_8UC4, rec->image, size_t(rec->imageStep));
    cv::Mat marks(H, W, CV_8UC1);

    const MarkCounts n = separateAndCountMarks(trimap, marks);
    if (tooFewMarks(n)) {
        restoreMarks(trimap, marks);
        recoverBrushInfo(rec);
        return;
    }

    const int K = quickSafeFactor(quickDecimationFactor(W, H), W, H);
    decimationFactor = K;

    ReducedPlanes low = reduceByFactor(marks, trimap, picture, K);
    makeTwoValued(low.known);

    kvKeepCutToAlphaDeci(low.picture, low.trimap, low.known);
    low.known.release();

    // The model takes the known map for its callers' sake only; the marks
    // plane stands in for it.
    cv::Mat spare1, spare2;
    computeUpsampled_a1a2a3b_memorySave(low.trimap, low.picture, spare1, spare2, picture, marks, trimap, K);
    low.trimap.release();
    low.picture.release();

    // The model writes every pixel of the picture, marks included.
    restoreMarks(trimap, marks);
}
