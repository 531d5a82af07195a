#include "compute/linear_colour_model.h"

#include <algorithm>
#include <new>
#include <opencv2/imgproc.hpp>

#include "platform/primitives/noise_gauss.h"
#include "platform/primitives/qr_small.h"
#include "platform/primitives/resize_sqr_pixel.h"
#include "platform/primitives/rounding.h"

namespace {

constexpr int kFitRows = 13;
constexpr int kFitCols = 4;

// First index of the 3-wide window around i, shifted inwards at the borders.
// Planes narrower than 3 clamp every index to the plane instead of reading
// past it.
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

// Bilinear enlargement of the low coefficient planes to full size, with one
// work buffer sized once for all four planes.
class ResizeWork {
public:
    ResizeWork(int w, int h, int W, int H) : low_{w, h}, full_{W, H} {
        int bytes = 0;
        kvp::resizeGetBufSize(low_, full_, 1, kvp::kInterLinear, &bytes);
        if (bytes > 0) {
            buffer_ = kvp::allocResizeBuffer(bytes);
            if (!buffer_) throw std::bad_alloc();
        }
    }
    ~ResizeWork() { kvp::freeResizeBuffer(buffer_); }
    ResizeWork(const ResizeWork&) = delete;
    ResizeWork& operator=(const ResizeWork&) = delete;

    void enlarge(const cv::Mat& low, cv::Mat& full) {
        kvp::resizeSqrPixel(kvp::ResizePixel::F32C1, low.data, low_, int(low.step), full.data, int(full.step), full_,
                            double(full_.width) / low_.width, double(full_.height) / low_.height, kvp::kInterLinear,
                            buffer_);
    }

private:
    kvp::Size low_, full_;
    uint8_t* buffer_ = nullptr;
};

}  // namespace

void fitColourModelCoefficients(const cv::Mat& alpha, const cv::Mat& image, cv::Mat coefficients[4]) {
    const int w = image.cols;
    const int h = image.rows;
    for (int c = 0; c < 4; ++c) coefficients[c].create(h, w, CV_32F);

#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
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
    {
        cv::Mat alpha(h, w, CV_32F), image(h, w, CV_32FC4);
        scaleToUnit(lowAlpha, alpha);
        scaleToUnit(lowImage, image);
        kvp::GaussNoiseState noise = kvp::gaussNoiseStart(kColourModelNoiseSeed);
        kvp::addRandGauss32f(image.ptr<float>(), int(image.step), {w, h}, 4, 0.f, kColourModelNoiseSigma, &noise);
        kvp::addRandGauss32f(alpha.ptr<float>(), int(alpha.step), {w, h}, 1, 0.f, kColourModelNoiseSigma, &noise);
        fitColourModelCoefficients(alpha, image, coef);
    }  // the low float planes go here

    // Full resolution: one accumulator and one enlarged coefficient plane at a
    // time, each low plane released once it has been enlarged.
    cv::Mat sum(H, W, CV_32F, cv::Scalar(0));
    cv::Mat enlarged(H, W, CV_32F);
    ResizeWork resize(w, h, W, H);
    for (int k = 0; k < 3; ++k) {
        resize.enlarge(coef[k], enlarged);
        coef[k].release();
#pragma omp parallel for schedule(static)
        for (int y = 0; y < H; ++y) {
            const uint8_t* px = fullImage.ptr<uint8_t>(y);
            const float* a = enlarged.ptr<float>(y);
            float* s = sum.ptr<float>(y);
            for (int x = 0; x < W; ++x) s[x] += a[x] * (float(px[4 * x + k]) / 255.f);
        }
    }
    resize.enlarge(coef[3], enlarged);
    coef[3].release();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < H; ++y) {
        const float* b = enlarged.ptr<float>(y);
        const float* s = sum.ptr<float>(y);
        uint8_t* out = output.ptr<uint8_t>(y);
        for (int x = 0; x < W; ++x) {
            const float v = std::clamp(s[x] + b[x], 0.f, 1.f);
            out[x] = kvp::roundSaturate<uint8_t>(v * 255.f);
        }
    }
}
