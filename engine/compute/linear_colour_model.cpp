#include "compute/linear_colour_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/progress_stack.h"
#include "platform/primitives/noise_gauss.h"
#include "platform/primitives/qr_small.h"
#include "platform/primitives/rounding.h"

namespace {

constexpr int kFitRows = 13;
// The fit and the full-size evaluation report once per band of about this
// many pixels, in at most this many bands; the evaluation fills this much of
// what its level has left (the stages after it report the rest).
constexpr int64_t kPixelsPerReportedBand = int64_t(1) << 21;
constexpr int64_t kMostReportedBands = 32;
constexpr float kEvaluationShareOfLeft = 0.9f;
// The fit of a low-resolution pixel costs about as much as evaluating this
// many full-size ones, and takes this much of what is left before it.
constexpr int64_t kFitCostPerPixel = 32;
constexpr float kFitShareOfLeft = 0.5f;
constexpr int kFitCols = 4;

// Index k (0..2) of the 3-wide window around i, the window shifted inwards
// at the borders. Planes narrower than 3 clamp every index to the plane
// instead of reading past it.
inline int windowIndex(int i, int k, int n) {
    const int start = std::clamp(i - 1, 0, std::max(n - 3, 0));
    return std::min(start + k, n - 1);
}

void scaleToUnit(const cv::Mat& src8, cv::Mat& dst32) {
    const int valuesPerRow = src8.cols * src8.channels();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < src8.rows; ++y) {
        const uint8_t* s = src8.ptr<uint8_t>(y);
        float* d = dst32.ptr<float>(y);
        for (int i = 0; i < valuesPerRow; ++i) d[i] = float(s[i]) / 255.f;
    }
}

// Where a full-resolution column (or row) falls between two low-resolution
// ones: pixel centres mapped onto pixel centres with the factor full / low
// and no shift, clamped at the borders.
struct LinearTap {
    int i0, i1;
    float t;  // weight of i1
};

void linearTaps(int low, int full, std::vector<LinearTap>& taps) {
    taps.resize(size_t(full));
    const double scale = double(low) / double(full);
    for (int d = 0; d < full; ++d) {
        float f = float((d + 0.5) * scale - 0.5);
        int i = int(std::floor(f));
        f -= float(i);
        if (i < 0) {
            i = 0;
            f = 0.f;
        }
        if (i >= low - 1) {
            i = low - 1;
            f = 0.f;
        }
        taps[size_t(d)] = {i, std::min(i + 1, low - 1), f};
    }
}

// Rows 0 to rows - 1 of a plane of that many pixels, through rowsBody(y0, y1)
// in bands one after another on the calling thread, each band's rows shared
// by the team; after each band the progress level advances by its part of
// share. A plane too small for more than one band reports nothing.
template <typename RowsBody>
void inReportedBands(int rows, int64_t pixels, float share, RowsBody rowsBody) {
    const int bands = int(std::clamp<int64_t>(pixels / kPixelsPerReportedBand, 1, std::max(rows, 1)));
    const int reported = std::min<int>(bands, kMostReportedBands);
    for (int band = 0; band < reported; ++band) {
        rowsBody(int(int64_t(rows) * band / reported), int(int64_t(rows) * (band + 1) / reported));
        if (reported > 1) progressStackAdvance(share / float(reported));
    }
}

}  // namespace

void fitColourModelCoefficients(const cv::Mat& alpha, const cv::Mat& image, cv::Mat coefficients[4]) {
    const int w = image.cols;
    const int h = image.rows;
    for (int c = 0; c < 4; ++c) coefficients[c].create(h, w, CV_32F);

    inReportedBands(h, int64_t(w) * h * kFitCostPerPixel, progressStackLevelLeft() * kFitShareOfLeft,
                    [&](int y0, int y1) {
#pragma omp parallel for schedule(static)
                        for (int y = y0; y < y1; ++y) {
                            float a[kFitRows * kFitCols];
                            float rhs[kFitRows];
                            float tau[kFitCols];
                            float coef[kFitCols];
                            float* out[4];
                            for (int c = 0; c < 4; ++c) out[c] = coefficients[c].ptr<float>(y);
                            for (int x = 0; x < w; ++x) {
                                int r = 0;
                                for (int wy = 0; wy < 3; ++wy) {
                                    const int sy = windowIndex(y, wy, h);
                                    const float* imgRow = image.ptr<float>(sy);
                                    const float* alphaRow = alpha.ptr<float>(sy);
                                    for (int wx = 0; wx < 3; ++wx, ++r) {
                                        const int sx = windowIndex(x, wx, w);
                                        const float* px = imgRow + 4 * sx;
                                        a[r * kFitCols + 0] = px[0];
                                        a[r * kFitCols + 1] = px[1];
                                        a[r * kFitCols + 2] = px[2];
                                        a[r * kFitCols + 3] = 1.f;
                                        rhs[r] = alphaRow[sx];
                                    }
                                }
                                for (int k = 0; k < 4; ++k, ++r) {
                                    for (int c = 0; c < kFitCols; ++c) a[r * kFitCols + c] = 0.f;
                                    a[r * kFitCols + k] = k < 3 ? kColourModelSlopeRidge : kColourModelOffsetRidge;
                                    rhs[r] = 0.f;
                                }
                                kvp::qrDecomp32f(a, kFitRows, kFitCols, kFitCols, tau);
                                kvp::qrBackSubst32f(a, kFitRows, kFitCols, kFitCols, tau, rhs, coef);
                                for (int c = 0; c < 4; ++c) out[c][x] = coef[c];
                            }
                        }
                    });
}

namespace {

// Rows y0 to y1 - 1 of the full-size evaluation.
void evaluateColourModelRows(cv::Mat coefficients[4], const cv::Mat& fullImage, cv::Mat& output,
                             const std::vector<LinearTap>& xTaps, const std::vector<LinearTap>& yTaps, int y0, int y1) {
    const int W = fullImage.cols;
#pragma omp parallel for schedule(static)
    for (int y = y0; y < y1; ++y) {
        const LinearTap ty = yTaps[size_t(y)];
        const float* r0[4];
        const float* r1[4];
        for (int k = 0; k < 4; ++k) {
            r0[k] = coefficients[k].ptr<float>(ty.i0);
            r1[k] = coefficients[k].ptr<float>(ty.i1);
        }
        const uint8_t* px = fullImage.ptr<uint8_t>(y);
        uint8_t* out = output.ptr<uint8_t>(y);
        for (int x = 0; x < W; ++x) {
            const LinearTap tx = xTaps[size_t(x)];
            float enlarged[4];
            for (int k = 0; k < 4; ++k) {
                const float top = r0[k][tx.i0] * (1.f - tx.t) + r0[k][tx.i1] * tx.t;
                const float bottom = r1[k][tx.i0] * (1.f - tx.t) + r1[k][tx.i1] * tx.t;
                enlarged[k] = top * (1.f - ty.t) + bottom * ty.t;
            }
            float sum = enlarged[0] * (float(px[4 * x]) / 255.f);
            sum += enlarged[1] * (float(px[4 * x + 1]) / 255.f);
            sum += enlarged[2] * (float(px[4 * x + 2]) / 255.f);
            sum += enlarged[3];
            out[x] = kvp::roundSaturate<uint8_t>(std::clamp(sum, 0.f, 1.f) * 255.f);
        }
    }
}

}  // namespace

void evaluateColourModel(cv::Mat coefficients[4], const cv::Mat& fullImage, cv::Mat& output) {
    const int w = coefficients[0].cols, h = coefficients[0].rows;
    const int W = fullImage.cols, H = fullImage.rows;
    std::vector<LinearTap> xTaps, yTaps;
    linearTaps(w, W, xTaps);
    linearTaps(h, H, yTaps);

    // The four coefficient planes are enlarged bilinearly and accumulated in
    // the order a1*B, a2*G, a3*R, b, each pixel on its own in one pass over
    // the rows: no full-size float plane is ever made (fresh full-size planes
    // cost more in page faults than the arithmetic itself). On a large
    // picture this is the longest stretch of the compute: the rows go in
    // bands, each reporting its share of most of what the level has left.
    inReportedBands(H, int64_t(W) * H, progressStackLevelLeft() * kEvaluationShareOfLeft, [&](int y0, int y1) {
        evaluateColourModelRows(coefficients, fullImage, output, xTaps, yTaps, y0, y1);
    });
}

void computeColourModelCoefficients(const cv::Mat& lowAlpha, const cv::Mat& lowImage, cv::Mat coefficients[4]) {
    const int w = lowImage.cols, h = lowImage.rows;
    cv::Mat alpha(h, w, CV_32F), image(h, w, CV_32FC4);
    scaleToUnit(lowAlpha, alpha);
    scaleToUnit(lowImage, image);
    kvp::GaussNoiseState noise = kvp::gaussNoiseStart(kColourModelNoiseSeed);
    kvp::addRandGauss32f(image.ptr<float>(), int(image.step), {w, h}, 4, 0.f, kColourModelNoiseSigma, &noise);
    kvp::addRandGauss32f(alpha.ptr<float>(), int(alpha.step), {w, h}, 1, 0.f, kColourModelNoiseSigma, &noise);
    fitColourModelCoefficients(alpha, image, coefficients);
}

void computeUpsampled_a1a2a3b_memorySave(const cv::Mat& lowAlpha, const cv::Mat& lowImage, cv::Mat& spare1,
                                         cv::Mat& spare2, const cv::Mat& fullImage, const cv::Mat& knownMap,
                                         cv::Mat& output, int factor) {
    const int w = lowImage.cols, h = lowImage.rows;
    const int W = fullImage.cols, H = fullImage.rows;
    if (lowImage.type() != CV_8UC4 || fullImage.type() != CV_8UC4 || lowAlpha.type() != CV_8UC1 ||
        output.type() != CV_8UC1)
        throw "computeUpsampled_a1a2a3b_memorySave - plane types";
    if (lowAlpha.cols != w || lowAlpha.rows != h || output.cols != W || output.rows != H)
        throw "computeUpsampled_a1a2a3b_memorySave - plane sizes";
    if (W == 0 || H == 0) return;
    if (w == 0 || h == 0) throw "computeUpsampled_a1a2a3b_memorySave - empty low plane";

    cv::Mat coef[4];
    computeColourModelCoefficients(lowAlpha, lowImage, coef);  // the low float planes live only inside
    evaluateColourModel(coef, fullImage, output);
}
