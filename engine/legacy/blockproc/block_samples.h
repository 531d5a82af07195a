// Sample scales of the block processors: an 8-bit sample v stands as v / 256
// in a float block and a 16-bit host sample (15-bit scale) as v / 32768.
#pragma once
#include <opencv2/core.hpp>

namespace kvlegacy {

// 256 or 32768 for 8-bit or 16-bit depths, 0 for any other depth.
inline float writeBackScale(int depth) {
    if (depth == CV_8U) return 256.0f;
    if (depth == CV_16U) return 32768.0f;
    return 0.0f;
}

inline float readScale(int depth) { return 1.0f / writeBackScale(depth); }

// Where a block with its margin lies against the image: the outer block
// starts `margin` before the inner one; clipLeft/clipTop margin pixels lie
// before the image and the outer block's image part ends at
// rightEnd/bottomEnd (measured from the outer block's start).
struct MarginReadGeometry {
    int clipLeft, clipTop, rightEnd, bottomEnd;
    int readWidth() const { return rightEnd - clipLeft; }
    int readHeight() const { return bottomEnd - clipTop; }
};

// Throws the int 102 when no image pixel lies inside the outer block.
MarginReadGeometry marginReadGeometry(int blockX, int blockY, int blockWidth, int blockHeight, int margin,
                                      int imageWidth, int imageHeight);

// 8-bit or 16-bit samples (of any channel count) to float, unchanged.
void convertToFloat(const cv::Mat& region, cv::Mat floatRegion);
// A one-channel plane into channel c of a three-channel region.
void copyPlaneIntoChannel(const cv::Mat& plane, int c, cv::Mat region);

// Converts a float plane region (of `channels` samples a pixel) to the depth
// of dst, nearest with ties to even, saturated.
void storeRounded(const cv::Mat& floatRegion, cv::Mat dstRegion);

}  // namespace kvlegacy
