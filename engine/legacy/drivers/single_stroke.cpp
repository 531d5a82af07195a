/*
 * Turns one stroke into alpha by colour likeness. The picture is reduced to hue, a histogram of
 * the hues under the stroke is projected back onto every pixel, and the result is smoothed by a
 * bilateral filter whose kernel grows with the picture.
 */
#include <algorithm>
#include <new>

#include <opencv2/imgproc.hpp>

#include "legacy/drivers/earlier_drivers.h"
#include "platform/primitives/bilateral_8u.h"

namespace {

constexpr int kHueBins = 30;
constexpr float kHueRange[2] = {0.0f, 180.0f};
constexpr float kKernelShare = 0.1f;
constexpr float kSmallestKernel = 3.0f;
constexpr float kIntensitySquareSigma = 25.5f;
constexpr float kStepDivisor = 9.0f;

// Aligned work buffer of the kit's bilateral filter, released on every exit.
class FilterState {
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
    // up: 100 becomes 128, and 64 stays 64.
    explicit FilterState(int bytes)
        : p_(static_cast<uint8_t*>(std::aligned_alloc(64, size_t((bytes + 63) / 64 * 64)))) {
        // The state is used at once: a failed allocation must not reach it.
        if (!p_) throw std::bad_alloc();
    }
    ~FilterState() { std::free(p_); }
    // A copy would free the same buffer twice.
    FilterState(const FilterState&) = delete;
    FilterState& operator=(const FilterState&) = delete;
    uint8_t* get() const { return p_; }

private:
    uint8_t* p_;
};

}  // namespace

int singleStrokeKernel(int rows, int cols) {
    // A tenth of the shorter side: 480 x 640 gives 48, made odd as 49, and 20 x 20 gives 2, raised
    // to 3.
    const float v = std::min(kKernelShare * float(cols), kKernelShare * float(rows));
    int k = int(std::max(v, kSmallestKernel));
    if (k % 2 == 0) ++k;
    return k;
}

void computeAlphaSingleStroke(const cv::Mat& picture, cv::Mat& alpha, const cv::Mat& stroke) {
    cv::Mat bgr(picture.rows, picture.cols, CV_8UC3);
    // Source and target channel pairs: the first three channels are kept and a fourth is dropped,
    // as the HSV conversion below takes three.
    const int copyBgr[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&picture, 1, &bgr, 1, copyBgr, 3);
    cv::Mat hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    cv::Mat hue(picture.rows, picture.cols, CV_8UC1);
    const int takeHue[] = {0, 0};
    cv::mixChannels(&hsv, 1, &hue, 1, takeHue, 1);

    cv::Mat histogram;
    const int channels[] = {0};
    const int bins[] = {kHueBins};
    const float* ranges[] = {kHueRange};
    // The stroke serves as the mask, so only its non-zero pixels are counted. OpenCV's 8-bit hue
    // runs from 0 to 179, giving 30 bins of 6 hues.
    cv::calcHist(&hue, 1, channels, stroke, histogram, 1, bins, ranges, true, false);
    // Stretches the bins to 0..255 so the back projection fills a byte; with counts from 0 to 40,
    // a count of 10 becomes 63.75.
    cv::normalize(histogram, histogram, 0, 255, cv::NORM_MINMAX);
    cv::Mat projected;
    cv::calcBackProject(&hue, 1, channels, histogram, projected, ranges, 1.0, true);
    projected.copyTo(alpha);

    const int k = singleStrokeKernel(alpha.rows, alpha.cols);
    // One more than the kernel radius: 2 for a kernel of 3 and 25 for 49. Neighbours of edge
    // pixels are then still inside the bordered image.
    const int border = int(k * 0.5 + 0.5);
    cv::Mat bordered;
    cv::copyMakeBorder(alpha, bordered, border, border, border, border, cv::BORDER_REPLICATE);
    const cv::Mat inside = bordered(cv::Rect(border, border, alpha.cols, alpha.rows));

    const kvp::Size roi{alpha.cols, alpha.rows}, kernel{k, k};
    int bytes = 0;
    kvp::bilateralGetBufferSize(kvp::kBilateralGauss, roi, kernel, &bytes);
    // At least one byte is requested, because a zero-size allocation may return null and would be
    // taken for lack of memory.
    FilterState state(std::max(bytes, 1));
    kvp::bilateralInit(kvp::kBilateralGauss, kernel, kIntensitySquareSigma, float(k),
                       std::max(1, int(float(k) / kStepDivisor)), state.get());
    cv::Mat filtered(alpha.rows, alpha.cols, CV_8UC1);
    kvp::bilateralFilter8u(inside.ptr<uchar>(), int(inside.step), filtered.ptr<uchar>(), int(filtered.step), roi,
                           kernel, state.get());
#pragma omp parallel for schedule(static)
    for (int y = 0; y < alpha.rows; ++y) std::copy_n(filtered.ptr<uchar>(y), alpha.cols, alpha.ptr<uchar>(y));
}
