/*
 * Resizes a whole image with OpenCV after translating the kit's pixel kinds and interpolation
 * codes into OpenCV's. Sizes, steps, factors and codes are checked before the first write, so a
 * refusal leaves the destination as it was. One- and three-channel kinds are written straight into
 * the caller's rows. The four-channel kind goes through the caller's buffer, whose size
 * resizeGetBufSize gives, because the destination's fourth channel must survive.
 */
#include "platform/primitives/resize_sqr_pixel.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace kvp {

namespace {

// Below this many pixels a parallel region costs more than it saves.
constexpr int64_t kParallelMinPixels = 1 << 15;

int openCvType(ResizePixel kind) {
    switch (kind) {
    case ResizePixel::U8C1: return CV_8UC1;
    case ResizePixel::U16C1: return CV_16UC1;
    case ResizePixel::F32C1: return CV_32FC1;
    case ResizePixel::U8C3: return CV_8UC3;
    case ResizePixel::U16C3: return CV_16UC3;
    case ResizePixel::F32C3: return CV_32FC3;
    case ResizePixel::U8AC4: return CV_8UC4;
    }
    return -1;
}

bool factorMatches(double factor, int dstLen, int srcLen) {
    return std::fabs(factor - double(dstLen) / double(srcLen)) <= 1e-12 * std::max(1.0, std::fabs(factor));
}

// Copies the first three bytes of every four-byte pixel, leaving the fourth.
void copyThreeOfFour(const cv::Mat& from, cv::Mat& to) {
#pragma omp parallel for schedule(static) if (int64_t(to.rows) * to.cols >= kParallelMinPixels)
    for (int y = 0; y < to.rows; ++y) {
        const uint8_t* s = from.ptr<uint8_t>(y);
        uint8_t* d = to.ptr<uint8_t>(y);
        for (int x = 0; x < to.cols; ++x) {
            d[4 * x] = s[4 * x];
            d[4 * x + 1] = s[4 * x + 1];
            d[4 * x + 2] = s[4 * x + 2];
        }
    }
}

}  // namespace

int toOpenCvInterpolation(int interpolation) {
    switch (interpolation) {
    case kInterNN: return cv::INTER_NEAREST;
    case kInterLinear: return cv::INTER_LINEAR;
    case kInterCubic: return cv::INTER_CUBIC;
    case kInterSuper: return cv::INTER_AREA;
    case kInterLanczos: return cv::INTER_LANCZOS4;
    default: return -1;
    }
}

Status resizeGetBufSize(Size srcSize, Size dstSize, int channels, int interpolation, int* bytes) {
    if (!bytes) return kErrNullPtr;
    *bytes = 0;
    if (isEmpty(srcSize) || isEmpty(dstSize)) return kErrSize;
    if (toOpenCvInterpolation(interpolation) < 0) return kErrBadArg;
    if (channels != 1 && channels != 3 && channels != 4) return kErrBadArg;
    // Four-channel pixels are resized whole into the buffer, then three of
    // the four channels go to the destination.
    if (channels == 4) {
        const int64_t n = int64_t(dstSize.width) * dstSize.height * 4;
        // The product is formed in 64 bits so that it cannot wrap before this test; 1920 x 1080
        // gives 8294400 bytes. Other channel counts need 0 bytes, and resizeSqrPixel accepts a
        // null buffer for them.
        if (n > INT32_MAX - 4096) return kErrSize;
        *bytes = int(n);
    }
    return kOk;
}

Status resizeSqrPixel(ResizePixel kind, const void* src, Size srcSize, int srcStep, void* dst, int dstStep,
                      Size dstSize, double xFactor, double yFactor, int interpolation, uint8_t* buffer) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(srcSize) || isEmpty(dstSize)) return kErrSize;
    if (srcStep <= 0 || dstStep <= 0) return kErrStep;
    const int cvInterp = toOpenCvInterpolation(interpolation);
    if (cvInterp < 0) return kErrBadArg;
    if (!factorMatches(xFactor, dstSize.width, srcSize.width) ||
        !factorMatches(yFactor, dstSize.height, srcSize.height))
        return kErrBadArg;
    const int type = openCvType(kind);
    if (type < 0) return kErrBadArg;

    const cv::Mat in(srcSize.height, srcSize.width, type, const_cast<void*>(src), size_t(srcStep));
    cv::Mat out(dstSize.height, dstSize.width, type, dst, size_t(dstStep));
    const cv::Size target(dstSize.width, dstSize.height);
    if (kind == ResizePixel::U8AC4) {
        if (!buffer) return kErrNullPtr;
        cv::Mat whole(dstSize.height, dstSize.width, CV_8UC4, buffer);
        // The explicit target size makes OpenCV derive the scale from the two sizes. As the output
        // already has that size and type, cv::resize fills the memory it wraps instead of
        // allocating its own.
        cv::resize(in, whole, target, 0, 0, cvInterp);
        copyThreeOfFour(whole, out);
        return kOk;
    }
    cv::resize(in, out, target, 0, 0, cvInterp);
    return kOk;
}

}  // namespace kvp
