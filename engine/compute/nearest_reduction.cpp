/*
 * Each reduction runs one nearest-neighbour resize over a work buffer that is sized from the two
 * shapes first and lives until the function returns. Callers must allocate the destinations
 * beforehand, since their dimensions set the scale and their memory is written through raw
 * pointers.
 */
#include "compute/nearest_reduction.h"

#include <algorithm>
#include "core/kit_scratch.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

// The kit's work buffer for a nearest reduction of src to dst's size.
int64_t nearestBufferBytes(const cv::Mat& src, const cv::Mat& dst, int channels) {
    int bytes = 0;
    kvp::resizeGetBufSize({src.cols, src.rows}, {dst.cols, dst.rows}, channels, kvp::kInterNN, &bytes);
    return bytes;
}

void reduce(kvp::ResizePixel kind, const cv::Mat& src, cv::Mat& dst, uint8_t* buffer) {
    const kvp::Size from{src.cols, src.rows}, to{dst.cols, dst.rows};
    // Each axis has its own scale, so 1001 x 600 into 500 x 300 uses about 0.4995 across and 0.5
    // down.
    kvp::resizeSqrPixel(kind, src.data, from, int(src.step), dst.data, int(dst.step), to,
                        double(to.width) / double(from.width), double(to.height) / double(from.height), kvp::kInterNN,
                        buffer);
}

}  // namespace

int limitReductionFactor(int factor, int width, int height) {
    constexpr int kMinReducedSide = 3;
    // For 20 x 100 and factor 8, 20 / 3 gives 6, which leaves 3 x 16. The outer maximum also lifts
    // a factor below 1.
    return std::max(1, std::min(factor, std::min(width, height) / kMinReducedSide));
}

void reduceNearest(const cv::Mat& plane, cv::Mat& lowPlane) {
    const KitScratch scratch(nearestBufferBytes(plane, lowPlane, 1));
    reduce(kvp::ResizePixel::U8C1, plane, lowPlane, scratch.get());
}

void reduceNearestPair(const cv::Mat& first, cv::Mat& lowFirst, const cv::Mat& second, cv::Mat& lowSecond) {
    const KitScratch scratch(nearestBufferBytes(first, lowFirst, 1));
    reduce(kvp::ResizePixel::U8C1, first, lowFirst, scratch.get());
    reduce(kvp::ResizePixel::U8C1, second, lowSecond, scratch.get());
}

void reduceNearestPicture(const cv::Mat& picture, cv::Mat& lowPicture) {
    const KitScratch scratch(nearestBufferBytes(picture, lowPicture, 4));
    reduce(kvp::ResizePixel::U8AC4, picture, lowPicture, scratch.get());
}
