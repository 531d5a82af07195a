/*
 * Runs median filters in 16-bit integers, either over several float planes in parallel or in place
 * on one short image. Float planes are scaled into the short range, filtered into a second image
 * and scaled back. The filter reads neighbours beyond the region it writes, so regions are inset
 * by the mask's reach first and reset afterwards.
 */
#include "legacy/rankfilters/median_filters.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <new>

#include "legacy/borders/frame_copy.h"
#include "platform/primitives/median_cross_square.h"

namespace kvlegacy {
namespace {

// 65435, not 65535: a margin of about 50 levels on each side of 16 bits.
constexpr float kMedianLevels = 65435.0f;
constexpr int kWorkAllocFailed = 102;

struct MedianMask {
    bool cross;
    int size;  // 3, 5 (cross) or 7, 9, 11 (square)
    int reach() const { return size / 2; }
};

// Expects a radius of at least 1; medianFilter skips planes with less.
MedianMask maskForRadius(int radius) {
    if (radius <= 2) return {true, 2 * radius + 1};
    return {false, 2 * std::min(radius, 5) + 1};
}

void applyMedian(const GIMG<short>& a, GIMG<short>& b, const MedianMask& mask) {
    const kvp::Size roi{b.roiWidth, b.roiHeight};
    if (mask.cross) b.status = kvp::medianCross16s(a.roi, a.step, b.roi, b.step, roi, mask.size);
    else b.status = kvp::medianSquare16s(a.roi, a.step, b.roi, b.step, roi, mask.size);
}

// The header shares the image's memory. OpenCV writes through it only while size and type match
// the source; otherwise it would allocate a new buffer and leave the image unchanged.
cv::Mat headerOf(GIMG<float>& img) { return cv::Mat(img.roiHeight, img.roiWidth, CV_32F, img.roi, size_t(img.step)); }
cv::Mat headerOf(GIMG<short>& img) { return cv::Mat(img.roiHeight, img.roiWidth, CV_16S, img.roi, size_t(img.step)); }

// Moves the region's origin by m and leaves m out on every side.
void insetRegion(GIMG<short>& img, int m) {
    img.shiftOrigin(m, m);
    img.roiWidth -= m;
    img.roiHeight -= m;
}

template <typename Op>
void forEachSample(cv::Mat& plane, Op op) {
    for (int y = 0; y < plane.rows; ++y) {
        float* r = plane.ptr<float>(y);
        for (int x = 0; x < plane.cols; ++x) op(r[x]);
    }
}

void medianOfPlane(GIMG<float>& plane, int radius, float scale, float mid) {
    const MedianMask mask = maskForRadius(radius);
    const int m = mask.reach();
    GIMG<short> a(plane.roiWidth, plane.roiHeight), b(plane.roiWidth, plane.roiHeight);
    cv::Mat p = headerOf(plane), ma = headerOf(a);
    // With lo 0 and hi 255 the scale is about 256.6 and mid 127.5, so the ends land near -32717.5
    // and 32717.5, just inside the range of a short.
    forEachSample(p, [&](float& v) { v = (v + -mid) * scale; });
    p.convertTo(ma, CV_16S);  // nearest, halves to even, saturated
    insetRegion(a, m);
    insetRegion(b, m);
    applyMedian(a, b, mask);
    // Both regions must be whole again here: the median wrote only the inner part of b, and the
    // frame has to come from a before all of b is converted back.
    a.resetROI();
    b.resetROI();
    copyFrameTo(a, b, m, m);
    headerOf(b).convertTo(p, CV_32F);
    // Frame values have been through the integer rounding too, so they return to within about half
    // a level, some 0.002 for a range of 0 to 255.
    const float unscale = 1.0f / scale;
    forEachSample(p, [&](float& v) { v = v * unscale + mid; });
}

}  // namespace

// hi must lie above lo, because the scale divides by their difference.
int medianFilter(GIMG<float>** planes, int count, float hi, float lo, const int* radius) {
    const float scale = kMedianLevels / (hi - lo), mid = (hi + lo) * 0.5f;
    // A failure must not escape a worker thread: it is noted per plane and
    // raised once the loop is over.
    std::atomic<bool> allocationFailed{false};
#pragma omp parallel for schedule(static)
    for (int i = 0; i < count; ++i) {
        if (radius[i] <= 0) continue;
        try {
            medianOfPlane(*planes[i], radius[i], scale, mid);
        } catch (...) {
            allocationFailed = true;
        }
    }
    // Planes that finished have already been overwritten in place, so a caller that catches this
    // holds a mix of filtered and unfiltered ones.
    if (allocationFailed) throw kWorkAllocFailed;
    return 1;
}

int medianCross_16s(GIMG<short>& image, int radius) {
    if (radius < 1) return 1;
    const int m = radius == 1 ? 1 : 2;
    GIMG<short> t(image.roiWidth, image.roiHeight);
    insetRegion(image, m);
    insetRegion(t, m);
    // Filters into t because the mask needs unfiltered neighbours; only the inset region is copied
    // back, which leaves the frame as it was.
    t.status = kvp::medianCross16s(image.roi, image.step, t.roi, t.step, {t.roiWidth, t.roiHeight}, 2 * m + 1);
    const cv::Mat filtered = headerOf(t);
    cv::Mat target = headerOf(image);
    filtered.copyTo(target);
    image.resetROI();
    return 1;
}

}  // namespace kvlegacy
