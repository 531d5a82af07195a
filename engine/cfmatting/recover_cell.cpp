/*
 * Re-estimates the colours of a picture's partly transparent pixels at a reduced size and mixes
 * the result into the caller's colour buffer. Picture, trimap and colour are shrunk, the colours
 * are recovered cell by cell, and the outcome is enlarged again. The full-size picture then gives
 * back what shrinking lost: green detail for partial pixels, its own pixels where the trimap is
 * clear-cut. A weight map finally decides, pixel by pixel, how much replaces the buffer's old
 * colour. Failures travel as exceptions up to one catch, which turns them into a result code.
 */
#include "cfmatting/recover_cell.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

#include "cfmatting/centre_weight_table.h"
#include "cfmatting/partial_pixels.h"
#include "cfmatting/recover_cells_in_order.h"
#include "cfmatting/recovery_cells.h"
#include "cfmatting/recovery_record.h"
#include "core/progress_stack.h"
#include "core/resize_nx.h"
#include "kv_recover.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

constexpr double kDetailWeight = 0.618;
// Mask bytes that take the detail term: above kDetailAbove, up to kPartialUpTo.
constexpr int kDetailAbove = 10;
// Mask bytes that take the picture's own pixel.
constexpr int kKeptAbove = 251;
// Bytes 5 to 10 and 250 to 251 meet neither test in addDetailAndRestore, so they keep the enlarged
// colour as it is.
constexpr int kCutBelow = 5;
// Below this many pixels the full-size loops stay on the calling thread.
constexpr int64_t kParallelPixels = 1 << 16;

// The kit's cubic code; OpenCV's Lanczos code is a different number.
constexpr int kResizeCubic = kvp::kInterCubic;
constexpr int kOpenCvLanczos = cv::INTER_LANCZOS4;

inline uint8_t clampedByte(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The output is allocated first because its size sets the scale; both factors are passed as 0.
cv::Mat resizedTo(const cv::Mat& in, cv::Size size) {
    cv::Mat out(size, in.type(), cv::Scalar::all(0));
    resizeNX(in, out, 0, 0, kResizeCubic);
    return out;
}

// A cell is flagged true when it holds at least one partial pixel; one of only 0 and 255 gets
// false.
std::vector<RecoveryCell> reducedCells(const cv::Mat& smallTrimap) {
    std::vector<RecoveryCell> cells;
    for (const cv::Rect& r : cellGrid(smallTrimap.cols, smallTrimap.rows, kReducedCell))
        cells.push_back({r, numCompPixelsRecoverComputeOnly(smallTrimap(r)) != 0});
    return cells;
}

int recoverForegroundCell(KVPSStructMsk2* rec) {
    const RecoveryPlanes p = wrapRecoveryPlanes(rec);
    const cv::Size full(rec->width, rec->height);
    const cv::Size reduced = cellRecoveryReducedSize(rec->width, rec->height);

    // An empty reduced size is refused by the resize: the colour buffer is
    // untouched.
    const cv::Mat smallImage = resizedTo(p.image, reduced);
    const cv::Mat smallTrimap = resizedTo(p.trimap, reduced);
    // Recovery starts from the buffer's present colours, so what the caller left there matters.
    cv::Mat smallColour = resizedTo(p.colour, reduced);
    recoverCellsInOrder(reducedCells(smallTrimap), smallImage, smallTrimap, smallColour, CellProgress{});

    // Its fourth byte is never read: only B, G and R reach the colour buffer.
    cv::Mat enlarged(full, CV_8UC4);
    resizeNX(smallColour, enlarged, 0, 0, kResizeCubic);
    {
        cv::Mat green(full, CV_8UC1);
        cv::extractChannel(p.image, green, 1);
        // Shrinking and enlarging green blurs it just as the colours were; its difference from the
        // original is the lost detail.
        const cv::Mat greenAgain = resizedTo(resizedTo(green, reduced), full);
        addDetailAndRestore(enlarged, p.image, p.trimap, green, greenAgain);
    }
    const cv::Mat weights = centreWeightMap(rec->width, rec->height);
    // Copies only the matrix header, so the blend writes into the record's own pixels.
    cv::Mat colour = p.colour;
    blendFromCentre(enlarged, weights, colour);
    return ENGINE_OK;
}

}  // namespace

cv::Size cellRecoveryReducedSize(int width, int height) {
    return cv::Size(int(std::floor(kCellReduction * width)), int(std::floor(kCellReduction * height)));
}

void addDetailAndRestore(cv::Mat& enlarged, const cv::Mat& picture, const cv::Mat& trimap, const cv::Mat& green,
                         const cv::Mat& greenAgain) {
    const int rows = enlarged.rows, cols = enlarged.cols;
#pragma omp parallel for schedule(static) if (int64_t(rows) * cols >= kParallelPixels)
    for (int y = 0; y < rows; ++y) {
        uint8_t* e = enlarged.ptr<uint8_t>(y);
        const uint8_t* im = picture.ptr<uint8_t>(y);
        const uint8_t* a = trimap.ptr<uint8_t>(y);
        const uint8_t* g = green.ptr<uint8_t>(y);
        const uint8_t* ga = greenAgain.ptr<uint8_t>(y);
        for (int x = 0; x < cols; ++x) {
            const int v = a[x];
            uint8_t* px = e + 4 * x;
            if (v > kDetailAbove && v <= kPartialUpTo) {
                // One green difference shifts all three channels: green 120 against 100 gives
                // 12.36, so 200 becomes 212 and 250 is held at 255.
                const double d = (double(g[x]) - double(ga[x])) * kDetailWeight;
                for (int c = 0; c < 3; ++c) px[c] = clampedByte(int(double(px[c]) + d));
            } else if (v > kKeptAbove || v < kCutBelow) {
                std::copy_n(im + 4 * x, 4, px);
            }
        }
    }
}

// The table is wrapped, not copied, and only read, which makes the const_cast harmless. Lanczos
// can overshoot the table's values.
cv::Mat centreWeightMap(int width, int height) {
    const cv::Mat table(kCentreWeightSide, kCentreWeightSide, CV_32FC1, const_cast<float*>(centreWeightTable.data()));
    cv::Mat weights;
    cv::resize(table, weights, cv::Size(width, height), 0, 0, kOpenCvLanczos);
    return weights;
}

// Weight 1 takes the enlarged colour, 0 keeps the old one: 200 over 100 at 0.25 gives 125. The
// buffer's fourth byte stays untouched.
void blendFromCentre(const cv::Mat& enlarged, const cv::Mat& weights, cv::Mat& colour) {
    const int rows = colour.rows, cols = colour.cols;
#pragma omp parallel for schedule(static) if (int64_t(rows) * cols >= kParallelPixels)
    for (int y = 0; y < rows; ++y) {
        const uint8_t* e = enlarged.ptr<uint8_t>(y);
        const float* t = weights.ptr<float>(y);
        uint8_t* c = colour.ptr<uint8_t>(y);
        for (int x = 0; x < cols; ++x) {
            const float w = t[x];
            const float keep = 1.0f - w;
            for (int k = 0; k < 3; ++k) {
                const float v = float(e[4 * x + k]) * w + float(c[4 * x + k]) * keep;
                c[4 * x + k] = clampedByte(int(v));
            }
        }
    }
}

int recoverForegroundCellInCall(KVPSStructMsk2* rec) {
    try {
        return recoverForegroundCell(rec);
    } catch (...) {
        return recoveryFailureResult("kvRecoverForegroundCell");
    }
}

// The reporting object is built outside the try block, hence its own null checks, and lives until
// the recovery returns.
KV_API int kvRecoverForegroundCell(KVPSStructMsk2* rec, bool /*regionMode*/) {
    ProgressReporting reporting(rec ? rec->progress : nullptr, rec ? rec->progressUser : nullptr);
    return recoverForegroundCellInCall(rec);
}
