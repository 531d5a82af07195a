#include "legacy/kernels/gaussian_blur.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "legacy/kernels/gaussian_kernels.h"

namespace {

// Sigmas up to this (as a float: 0.4 itself blurs nothing) leave their
// direction unfiltered.
constexpr double kNoBlurSigma = double(0.4f);
constexpr int kFewestTaps = 5, kMostTaps = 17;

int clampTaps(int n) { return std::clamp(n, kFewestTaps, kMostTaps); }
// The vertical kernel is two taps longer than the horizontal one for the
// same sigma (sigma 1 gives 7 and 5 taps).
int verticalTaps(float sigma) { return clampTaps((int(4.0f * sigma) & ~1) + 3); }
int horizontalTaps(float sigma) { return clampTaps(int(4.0f * sigma) | 1); }

// dst = src filtered along one axis by a centred kernel, except a frame of
// the half-width across that axis, which keeps src's values.
void blurPass(const cv::Mat& src, cv::Mat& dst, float sigma, int n, bool vertical) {
    std::vector<float> taps(static_cast<size_t>(n));
    kvlegacy::gaussianKernel_32f(taps.data(), n, sigma);
    const int h = n / 2;
    const cv::Mat kernel(vertical ? n : 1, vertical ? 1 : n, CV_32F, taps.data());
    cv::filter2D(src, dst, CV_32F, kernel, vertical ? cv::Point(0, h) : cv::Point(h, 0), 0.0, cv::BORDER_REPLICATE);
    const int length = vertical ? src.rows : src.cols, band = std::min(h, length);
    auto keep = [&](int from, int count) {
        if (count <= 0) return;
        const cv::Range r(from, from + count);
        if (vertical) src.rowRange(r).copyTo(dst.rowRange(r));
        else src.colRange(r).copyTo(dst.colRange(r));
    };
    keep(0, band);
    keep(length - band, band);
}

}  // namespace

int gaussianBlur(IMG<float, 1>& img, float sigmaX, float sigmaY) {
    float* const roi = img.roi;
    const int step = img.step, width = img.roiWidth, height = img.roiHeight;
    const bool blurY = double(sigmaY) > kNoBlurSigma, blurX = double(sigmaX) > kNoBlurSigma;
    if (!blurX && !blurY) return 0;
    cv::Mat image(height, width, CV_32F, roi, size_t(step));
    GIMG<float> work(width, height);
    cv::Mat t(height, width, CV_32F, work.roi, size_t(work.step));
    int halfWidth = 0;
    if (blurY) {
        const int n = verticalTaps(sigmaY);
        blurPass(image, t, sigmaY, n, true);
        halfWidth = n / 2;
    } else {
        image.copyTo(t);
    }
    if (blurX) {
        const int n = horizontalTaps(sigmaX);
        blurPass(t, image, sigmaX, n, false);
        halfWidth = std::max(halfWidth, n / 2);
    } else {
        t.copyTo(image);
    }
    return halfWidth;
}
