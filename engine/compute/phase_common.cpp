/*
 * Carries a mask record's region through the steps that surround a solve: views are laid over the
 * record's own memory, marks are split from working values in place, planes are reduced and alpha
 * is smoothed. Because the views share the record's pixels, a write through them changes its
 * trimap directly. The known map and the working values belong together once separated: counting
 * the marks and rebuilding their entry bytes both need the two planes from the same separation.
 * The parallel loops divide the work by rows, and no row depends on another.
 */
#include "compute/phase_common.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "compute/marks_restore.h"
#include "compute/mask_byte.h"
#include "compute/nearest_reduction.h"
#include "compute/region_growth.h"
#include "core/kit_scratch.h"
#include "platform/os/huge_pages.h"
#include "platform/primitives/bilateral_8u.h"

cv::Mat recordRegionView(unsigned char* plane, int step, int type, const KVPSStructMsk2* rec, int width, int height) {
    // The sum is done in ptrdiff_t, so row times step cannot overflow an int on a large picture.
    // With roiX 10, roiY 2, a step of 4000 and four bytes a pixel, the corner lies 8040 bytes in.
    // The view does not own this memory, so the plane must outlive it.
    const ptrdiff_t corner = ptrdiff_t(rec->roiY) * step + ptrdiff_t(rec->roiX) * CV_ELEM_SIZE(type);
    return cv::Mat(height, width, type, plane + corner, size_t(step));
}

cv::Mat regionTrimap(KVPSStructMsk2* rec, int width, int height) {
    return recordRegionView(rec->trimap, rec->trimapStep, CV_8UC1, rec, width, height);
}

cv::Mat regionPicture(const KVPSStructMsk2* rec, int width, int height) {
    return recordRegionView(rec->image, rec->imageStep, CV_8UC4, rec, width, height);
}

void separateMarks(cv::Mat& trimap, cv::Mat& known) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < trimap.rows; ++y) {
        uint8_t* t = trimap.ptr<uint8_t>(y);
        uint8_t* k = known.ptr<uint8_t>(y);
        for (int x = 0; x < trimap.cols; ++x) {
            // The known value depends on the entry byte, so it has to be taken before the next
            // statement overwrites that byte.
            k[x] = knownMapValue(t[x]);
            t[x] = toWorkingValue(t[x]);
        }
    }
}

void toWorkingValues(cv::Mat& trimap) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < trimap.rows; ++y) {
        uint8_t* t = trimap.ptr<uint8_t>(y);
        for (int x = 0; x < trimap.cols; ++x) t[x] = toWorkingValue(t[x]);
    }
}

void marksFromWorkingValues(const cv::Mat& working, cv::Mat& known) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < working.rows; ++y) {
        const uint8_t* w = working.ptr<uint8_t>(y);
        uint8_t* k = known.ptr<uint8_t>(y);
        // Under a mark a working 0 becomes 1 and a 255 stays 255. An unmarked pixel gives 0
        // whatever its working value.
        for (int x = 0; x < working.cols; ++x) k[x] = k[x] ? uint8_t(w[x] | 1) : uint8_t(0);
    }
}

void splitChannels(const cv::Mat& picture, const int (&channels)[3], cv::Mat (&planes)[3]) {
    for (cv::Mat& p : planes) {
        p.create(picture.rows, picture.cols, CV_8UC1);
        kvos::offerHugePages(p.data, p.step * size_t(p.rows));
    }
    const int c0 = channels[0], c1 = channels[1], c2 = channels[2];
#pragma omp parallel for schedule(static)
    for (int y = 0; y < picture.rows; ++y) {
        const uint8_t* s = picture.ptr<uint8_t>(y);
        uint8_t* p0 = planes[0].ptr<uint8_t>(y);
        uint8_t* p1 = planes[1].ptr<uint8_t>(y);
        uint8_t* p2 = planes[2].ptr<uint8_t>(y);
        for (int x = 0; x < picture.cols; ++x, s += 4) {
            p0[x] = s[c0];
            p1[x] = s[c1];
            p2[x] = s[c2];
        }
    }
}

MarkCounts countMarks(const cv::Mat& working, const cv::Mat& known) {
    long long keep = 0, cut = 0, unknown = 0;
#pragma omp parallel for schedule(static) reduction(+ : keep, cut, unknown)
    for (int y = 0; y < working.rows; ++y) {
        const uint8_t* t = working.ptr<uint8_t>(y);
        const uint8_t* k = known.ptr<uint8_t>(y);
        for (int x = 0; x < working.cols; ++x) {
            // A known pixel whose working value is neither 255 nor 0 enters no count, so the three
            // sums can fall short of the pixel total.
            if (!k[x]) ++unknown;
            else if (t[x] == 255) ++keep;
            else if (t[x] == 0) ++cut;
        }
    }
    return {keep, cut, unknown};
}

MarkCounts countUnseparatedMarks(const cv::Mat& trimap) {
    long long keep = 0, cut = 0, unknown = 0;
#pragma omp parallel for schedule(static) reduction(+ : keep, cut, unknown)
    for (int y = 0; y < trimap.rows; ++y) {
        const uint8_t* t = trimap.ptr<uint8_t>(y);
        for (int x = 0; x < trimap.cols; ++x) {
            // The working value is derived on the fly and the trimap stays unchanged, so a caller
            // can still give up with the marks intact.
            const uint8_t working = toWorkingValue(t[x]);
            if (!isUserMark(t[x])) ++unknown;
            else if (working == 255) ++keep;
            else if (working == 0) ++cut;
        }
    }
    return {keep, cut, unknown};
}

void growRecordRegion(KVPSStructMsk2* rec) {
    const ComputeRegion g = growRegion(recordRegion(rec), rec->width, rec->height);
    rec->roiX = g.x;
    rec->roiY = g.y;
    rec->roiWidth = g.width;
    rec->roiHeight = g.height;
}

int smoothingKernel(int width, int height) {
    // A 640 x 480 plane gives 48, made odd as 49; a 20 x 20 plane gives 2, raised to 3.
    int k = int(std::max(3.0f, 0.1f * float(std::min(width, height))));
    if (k % 2 == 0) ++k;
    return k;
}

// In the full-resolution pass a kernel of 49 samples at step 5, while kernels under 18 keep step
// 1.
int smoothingStep(int kernel, bool fullResolutionPass) { return fullResolutionPass ? std::max(kernel / 9, 1) : 1; }

bool bilateralSmoothed(const cv::Mat& plane, float strength, bool fullResolutionPass, cv::Mat& filtered) {
    const float rangeSigma = 255.0f * strength;
    // The negated comparison also refuses a strength that is not a number, which a plain "less or
    // equal" test would let through.
    if (!(rangeSigma > kMinSmoothingRangeSigma) || plane.empty()) return false;
    const int X = plane.cols, Y = plane.rows;
    const int k = smoothingKernel(X, Y);
    const int step = smoothingStep(k, fullResolutionPass);

    int bytes = 0;
    // The kit's calls depend on each other: this one sizes the state, the init fills it, and the
    // filter reads it with the same kernel size.
    if (kvp::bilateralGetBufferSize(kvp::kBilateralGauss, {X, Y}, {k, k}, &bytes) != kvp::kOk) return false;
    const KitScratch state(bytes);
    if (kvp::bilateralInit(kvp::kBilateralGauss, {k, k}, rangeSigma, float(k), step, state.get()) != kvp::kOk)
        return false;

    // This is one pixel more than the kernel's radius: 25 for a kernel of 49, whose radius is 24.
    const int t = int(float(k) * 0.5f + 0.5f);
    cv::Mat bordered;
    cv::copyMakeBorder(plane, bordered, t, t, t, t, cv::BORDER_REPLICATE);
    // Shrinking the view moves its data pointer to the plane's first real pixel, while the
    // replicated border stays allocated around it for the filter to read.
    bordered.adjustROI(-t, -t, -t, -t);
    filtered.create(Y, X, CV_8UC1);
    return kvp::bilateralFilter8u(bordered.data, int(bordered.step), filtered.data, int(filtered.step), {X, Y}, {k, k},
                                  state.get()) == kvp::kOk;
}

bool smoothAlphaBilateral(cv::Mat& plane, float strength, bool fullResolutionPass) {
    cv::Mat filtered;
    // A refused kernel leaves the scratch plane unfilled: never copy it over.
    if (!bilateralSmoothed(plane, strength, fullResolutionPass, filtered)) return false;
    // Size and type already match, so the copy reuses the plane's memory; a view into a record
    // therefore receives the smoothed pixels itself.
    filtered.copyTo(plane);
    return true;
}

ReducedPlanes reduceByFactor(const cv::Mat& known, const cv::Mat& trimap, const cv::Mat& picture, int factor) {
    // The division drops the remainder: 1001 x 600 by 4 gives 250 x 150. A factor larger than a
    // side would give an empty plane, so callers must limit it first.
    const int L = trimap.cols / factor, N = trimap.rows / factor;
    ReducedPlanes low;
    low.known.create(N, L, CV_8UC1);
    low.trimap.create(N, L, CV_8UC1);
    low.picture = cv::Mat(N, L, CV_8UC4, cv::Scalar::all(0));
    reduceNearestPair(known, low.known, trimap, low.trimap);
    reduceNearestPicture(picture, low.picture);
    return low;
}
