/*
 * Solves a region's alpha on a reduced copy and enlarges the result with a local linear colour
 * model, smoothing at both scales on request. The reduced planes are framed and wrapped in a
 * temporary record for the solve, whose alpha is then up-sampled straight into the caller's
 * trimap. The shared decimationFactor is read as the incoming factor, then overwritten with the
 * one used, so it carries over to later readers.
 */
#include "compute/phase_original_pyramid.h"

#include <algorithm>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "cfmatting/centre_weight_table.h"
#include "compute/compute_entry.h"
#include "compute/linear_colour_model.h"
#include "compute/mask_byte.h"
#include "compute/nearest_reduction.h"
#include "compute/phase_common.h"
#include "compute/phase_kdtree_hires.h"
#include "compute/phases.h"
#include "compute/solve_drivers.h"
#include "core/kit_scratch.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

void buildKnownMap(const cv::Mat& trimap, cv::Mat& known) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < trimap.rows; ++y) {
        const uint8_t* t = trimap.ptr<uint8_t>(y);
        uint8_t* k = known.ptr<uint8_t>(y);
        // Unlike separateMarks, this leaves the mark bits in the trimap: the reduced record
        // carries no known map, so its trimap bytes alone must tell the solve what is fixed.
        for (int x = 0; x < trimap.cols; ++x) k[x] = knownMapValue(t[x]);
    }
}

// Inside the frame a computed pixel becomes fixed at its present alpha.
void fixFramedPixels(cv::Mat& lowTrimap, const cv::Mat& lowKnown) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < lowTrimap.rows; ++y) {
        uint8_t* t = lowTrimap.ptr<uint8_t>(y);
        const uint8_t* k = lowKnown.ptr<uint8_t>(y);
        for (int x = 0; x < lowTrimap.cols; ++x) t[x] = uint8_t(t[x] | (k[x] & 1));
    }
}

}  // namespace

int originalPyramidFactor(int regionWidth, int regionHeight, float strength, int incomingFactor) {
    const long long area = (long long)regionWidth * regionHeight;
    // A negative strength ignores the incoming factor and goes by area alone. Otherwise the
    // minimum factor is applied last and wins even over a smaller incoming one, so the caller
    // still has to limit the result for small regions.
    if (strength < 0.0f) {
        int d = int(std::min(kOriginalHiResMaxFactor, float(area) / kOriginalHiResAreaPerFactor));
        if (float(d) < kOriginalNoReductionBelow) d = 1;
        return d;
    }
    // Also for a strength that is not a number.
    return int(std::max(kOriginalMinFactor, std::min(double(incomingFactor), double(area) / kOriginalAreaPerFactor)));
}

cv::Mat cubicCentreWeights(int width, int height) {
    cv::Mat weights(height, width, CV_32FC1);
    const kvp::Size from{kCentreWeightSide, kCentreWeightSide}, to{width, height};
    int bytes = 0;
    kvp::resizeGetBufSize(from, to, 1, kvp::kInterCubic, &bytes);
    const KitScratch scratch(bytes);
    // Both scales are relative to the table's side, so the square table is stretched over a region
    // of any proportions.
    kvp::resizeSqrPixel(kvp::ResizePixel::F32C1, centreWeightTable.data(), from, int(kCentreWeightSide * sizeof(float)),
                        weights.data, int(weights.step), to, double(width) / kCentreWeightSide,
                        double(height) / kCentreWeightSide, kvp::kInterCubic, scratch.get());
    return weights;
}

void blendIntoCentre(cv::Mat& trimap, const cv::Mat& filtered, const cv::Mat& weights) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < trimap.rows; ++y) {
        uint8_t* t = trimap.ptr<uint8_t>(y);
        const uint8_t* f = filtered.ptr<uint8_t>(y);
        const float* m = weights.ptr<float>(y);
        for (int x = 0; x < trimap.cols; ++x) {
            const float v = float(t[x]) * (1.0f - m[x]) + float(f[x]) * m[x];
            // Cubic interpolation can overshoot the table's own range. A weight of 1.1 with 0 and
            // 255 would give 280.5, which does not fit a byte without the clamp.
            t[x] = uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
    }
}

bool smoothIntoCentre(cv::Mat& trimap, float strength) {
    cv::Mat filtered;
    // The filter writes to a separate plane because the blend needs both the unsmoothed and the
    // smoothed alpha; on refusal the trimap is still untouched.
    if (!bilateralSmoothed(trimap, strength, true, filtered)) return false;
    const cv::Mat weights = cubicCentreWeights(trimap.cols, trimap.rows);
    blendIntoCentre(trimap, filtered, weights);
    return true;
}

void computeAlphaOriginalPyramid(KVPSStructMsk2* rec, bool smooth, float strength) {
    const int W = rec->roiWidth, H = rec->roiHeight;
    if (W <= 0 || H <= 0) return;
    cv::Mat trimap = regionTrimap(rec, W, H);
    const cv::Mat picture = regionPicture(rec, W, H);
    cv::Mat known(H, W, CV_8UC1);
    buildKnownMap(trimap, known);

    // A region narrower or lower than the factor would reduce to nothing.
    const int d = limitReductionFactor(originalPyramidFactor(W, H, strength, decimationFactor), W, H);
    // Stored after limiting, because the up-sampling below is given this variable and it must
    // agree with the reduced size.
    decimationFactor = d;
    const int L = W / d, N = H / d;

    ReducedPlanes low = reduceByFactor(known, trimap, picture, d);

    frameRegionKnownMap(low.known, rec, W, H);
    // The frame must be drawn first. Under it an alpha of 128 becomes 129 and so counts as fixed.
    // The step only sets bits, so a mark on a side the frame freed keeps its own bit in the
    // trimap.
    fixFramedPixels(low.trimap, low.known);

    // Zero initialisation puts the region corner at 0, 0 and leaves regionMode at 0. The record
    // borrows the reduced planes, so they must outlive the solve, which leaves its alpha in
    // low.trimap.
    KVPSStructMsk2 reduced{};
    reduced.image = low.picture.data;
    reduced.imageStep = int(low.picture.step);
    reduced.trimap = low.trimap.data;
    reduced.trimapStep = int(low.trimap.step);
    reduced.width = L;
    reduced.height = N;
    reduced.roiWidth = L;
    reduced.roiHeight = N;
    kvKeepCutToAlphaOriginal(&reduced, 1);
    low.known.release();

    if (smooth) smoothAlphaBilateral(low.trimap, strength, false);

    cv::Mat spare1, spare2;
    // The full-size known map passed here never received the frame, which was drawn on the reduced
    // map only.
    computeUpsampled_a1a2a3b_memorySave(low.trimap, low.picture, spare1, spare2, picture, known, trimap,
                                        decimationFactor);
    low.trimap.release();
    low.picture.release();
    known.release();

    // The result is ignored on purpose of the flow: a refused filter simply leaves the up-sampled
    // alpha as the final one.
    if (smooth) smoothIntoCentre(trimap, strength);
}
