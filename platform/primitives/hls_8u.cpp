#include "platform/primitives/hls_8u.h"

#include <opencv2/imgproc.hpp>

namespace kvp {
namespace {

// Pixels converted per library call; the scratch lives on the stack so the
// row loop never allocates.
constexpr int kChunk = 512;

Status convertAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi, int code) {
    if (!src || !dst) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (srcStep < roi.width * 4 || dstStep < roi.width * 4) return kErrStep;
    bool failed = false;
#pragma omp parallel for schedule(static) reduction(|| : failed)
    for (int y = 0; y < roi.height; ++y) {
        uint8_t in[kChunk * 3];
        uint8_t out[kChunk * 3];
        const uint8_t* s = src + ptrdiff_t(y) * srcStep;
        uint8_t* d = dst + ptrdiff_t(y) * dstStep;
        for (int x0 = 0; x0 < roi.width; x0 += kChunk) {
            const int n = roi.width - x0 < kChunk ? roi.width - x0 : kChunk;
            // Source and destination may be the same buffer: the chunk is
            // copied out first, and only three bytes a pixel are written back.
            const uint8_t* sp = s + x0 * 4;
            for (int i = 0; i < n; ++i) {
                in[i * 3 + 0] = sp[i * 4 + 0];
                in[i * 3 + 1] = sp[i * 4 + 1];
                in[i * 3 + 2] = sp[i * 4 + 2];
            }
            cv::Mat inMat(1, n, CV_8UC3, in);
            cv::Mat outMat(1, n, CV_8UC3, out);
            try {
                cv::cvtColor(inMat, outMat, code);
            } catch (...) {
                failed = true;
                continue;
            }
            uint8_t* dp = d + x0 * 4;
            for (int i = 0; i < n; ++i) {
                dp[i * 4 + 0] = out[i * 3 + 0];
                dp[i * 4 + 1] = out[i * 3 + 1];
                dp[i * 4 + 2] = out[i * 3 + 2];
            }
        }
    }
    return failed ? kErrBadArg : kOk;
}

}  // namespace

Status rgbToHls8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return convertAC4(src, srcStep, dst, dstStep, roi, cv::COLOR_RGB2HLS_FULL);
}

Status hlsToRgb8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, Size roi) {
    return convertAC4(src, srcStep, dst, dstStep, roi, cv::COLOR_HLS2RGB_FULL);
}

}  // namespace kvp
