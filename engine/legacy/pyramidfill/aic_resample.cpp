/*
 * Reduces a picture with its trimap and mask to a coarse grid, letting unknown grid points borrow
 * a nearby decided pixel, and spreads values held on such a grid back over a full plane. The way
 * down records how far away each borrowed pixel lay; the way up reads offset planes of the same
 * layout and leaves the gaps between samples to the pyramid fill. Both directions check their
 * planes before the parallel loop starts, because an exception must not leave an OpenMP region.
 */
#include "legacy/pyramidfill/aic_resample.h"

#include <algorithm>

#include "legacy/pyramidfill/pyramid_fill.h"

namespace kvlegacy {
namespace {

constexpr uchar kBackgroundBelow = 10, kForegroundAbove = 245;
constexpr uchar kBackgroundLabel = 0, kForegroundLabel = 255, kKnown = 255;
// Starting distance that a first candidate has to beat. With step 4 the largest squared distance
// in a window is 2 * 2 + 2 * 2 = 8, far below it.
constexpr int kFarAway = 10000000;

// Running tally of one class inside a window: how many pixels it has and the offset of the closest
// one. The offset means something only once count is above 0.
struct Nearest {
    int count = 0, distance = kFarAway, j = 0, m = 0;
    void consider(int dj, int dm) {
        ++count;
        const int d = dm * dm + dj * dj;
        if (d < distance) {  // the first found wins ties
            distance = d;
            j = dj;
            m = dm;
        }
    }
};

// Copies three of the four bytes; the fourth byte of the output pixel keeps whatever the caller
// had there.
void copyColour(const cv::Mat& picture, int y, int x, uchar* out) {
    const uchar* px = picture.ptr<uchar>(y) + size_t(x) * 4;
    out[0] = px[0];
    out[1] = px[1];
    out[2] = px[2];
}

void checkDownSamplePlanes(const cv::Mat& picture, const cv::Mat& trimap, const cv::Mat& mask, const cv::Mat& outColour,
                           const cv::Mat& outTrimap, const cv::Mat& outMask, const cv::Mat& outColumnOffset,
                           const cv::Mat& outRowOffset, int step) {
    if (step < 1) throw "downSampleAIC - step below 1";
    if (picture.type() != CV_8UC4 || outColour.type() != CV_8UC4 || trimap.type() != CV_8UC1 ||
        mask.type() != CV_8UC1 || outTrimap.type() != CV_8UC1 || outMask.type() != CV_8UC1 ||
        outColumnOffset.type() != CV_32SC1 || outRowOffset.type() != CV_32SC1)
        throw "downSampleAIC - plane types";
    const cv::Size grid = outColour.size();
    // The other outputs may be larger than the colour plane, whose size alone sets the grid; what
    // lies beyond the grid is not written.
    for (const cv::Mat* out : {&outTrimap, &outMask, &outColumnOffset, &outRowOffset})
        if (out->rows < grid.height || out->cols < grid.width) throw "downSampleAIC - output smaller than the grid";
    if (trimap.size() != picture.size() || mask.size() != picture.size()) throw "downSampleAIC - input sizes";
    // The last grid point must fall inside the picture: 3 grid rows at step 4 read row 8, so 9
    // picture rows are needed. The 64-bit product keeps a large step from overflowing, and an
    // empty grid passes.
    if (grid.height > 0 && grid.width > 0 &&
        ((grid.height - 1) * int64_t(step) >= picture.rows || (grid.width - 1) * int64_t(step) >= picture.cols))
        throw "downSampleAIC - grid reaches past the picture";
}

}  // namespace

void downSampleAIC(const cv::Mat& picture, const cv::Mat& trimap, const cv::Mat& mask, cv::Mat& outColour,
                   cv::Mat& outTrimap, cv::Mat& outMask, cv::Mat& outColumnOffset, cv::Mat& outRowOffset, int step) {
    checkDownSamplePlanes(picture, trimap, mask, outColour, outTrimap, outMask, outColumnOffset, outRowOffset, step);
    const int half = step / 2, inRows = picture.rows, inCols = picture.cols;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < outColour.rows; ++y) {
        const int sy = y * step;
        for (int x = 0; x < outColour.cols; ++x) {
            const int sx = x * step;
            uchar* colour = outColour.ptr<uchar>(y) + size_t(x) * 4;
            const uchar known = mask.at<uchar>(sy, sx);
            // Leaves both offset planes untouched, so a caller that reads them at copied points
            // must have filled them beforehand.
            auto copySample = [&] {
                outTrimap.at<uchar>(y, x) = trimap.at<uchar>(sy, sx);
                outMask.at<uchar>(y, x) = known;
                copyColour(picture, sy, sx, colour);
            };
            if (known) {
                copySample();
                continue;
            }
            Nearest background, foreground;
            // The window is clipped to the picture. With step 4 it covers offsets -2 to 1, and at
            // sy = 0 it starts at 0; with step 1 it is empty, so an unknown point is copied as it
            // is.
            for (int j = std::max(-half, -sy); j < std::min(half, inRows - sy); ++j)
                for (int m = std::max(-half, -sx); m < std::min(half, inCols - sx); ++m) {
                    if (!mask.at<uchar>(sy + j, sx + m)) continue;
                    const uchar t = trimap.at<uchar>(sy + j, sx + m);
                    if (t < kBackgroundBelow) background.consider(j, m);
                    if (t > kForegroundAbove) foreground.consider(j, m);
                }
            if (!background.count && !foreground.count) {
                copySample();
                continue;
            }
            // The rarer class wins; equal counts go to the foreground.
            const bool takeForeground = foreground.count && (!background.count || foreground.count <= background.count);
            // With 5 background and 2 foreground pixels the foreground is chosen; with no
            // foreground pixel the background is, so the offset comes from a pixel that was found.
            const Nearest& chosen = takeForeground ? foreground : background;
            outMask.at<uchar>(y, x) = kKnown;
            outTrimap.at<uchar>(y, x) = takeForeground ? kForegroundLabel : kBackgroundLabel;
            copyColour(picture, sy + chosen.j, sx + chosen.m, colour);
            outColumnOffset.at<int>(y, x) = chosen.m;
            outRowOffset.at<int>(y, x) = chosen.j;
        }
    }
}

void upsampleRecover_a1a2a3bPyramidMemorySave(const cv::Mat& samples, const cv::Mat& columnOffsets,
                                              const cv::Mat& rowOffsets, cv::Mat& output, int step) {
    if (step < 1) throw "upsampleRecover_a1a2a3bPyramidMemorySave - step below 1";
    if (samples.type() != CV_32FC1 || output.type() != CV_32FC1 || columnOffsets.type() != CV_32SC1 ||
        rowOffsets.type() != CV_32SC1)
        throw "upsampleRecover_a1a2a3bPyramidMemorySave - plane types";
    if (columnOffsets.size() != samples.size() || rowOffsets.size() != samples.size())
        throw "upsampleRecover_a1a2a3bPyramidMemorySave - offset sizes";
    const int half = step / 2;
    // Marks the whole plane empty first, because the fill replaces only empty elements and would
    // keep old contents as valid values.
    output.setTo(cv::Scalar(kEmptyValue));
#pragma omp parallel for schedule(static)
    for (int y = 0; y < samples.rows; ++y)
        for (int x = 0; x < samples.cols; ++x) {
            // Computed in 64 bits so that a large offset cannot wrap back into the plane. Row 2 at
            // step 4 with offset -1 lands on 8 + 2 - 1 = 9.
            const int64_t ty = int64_t(y) * step + half + rowOffsets.at<int>(y, x);
            const int64_t tx = int64_t(x) * step + half + columnOffsets.at<int>(y, x);
            // Offsets that leave the plane drop their sample.
            if (ty < 0 || tx < 0 || ty >= output.rows || tx >= output.cols) continue;
            output.at<float>(int(ty), int(tx)) = samples.at<float>(y, x);
        }
    // Has to follow the scatter loop, since it spreads the samples placed there. If every sample
    // was dropped, the plane ends at kAllEmptyFill.
    pyramidFill_32f(output);
}

}  // namespace kvlegacy
