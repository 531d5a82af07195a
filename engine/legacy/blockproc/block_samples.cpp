/*
 * Works out which part of a block and its margin lies inside the image, and moves samples between
 * integer pixels and float blocks. Each conversion takes the 8-bit routine for CV_8U and the
 * 16-bit one for every other depth, so callers must settle the depth beforehand. The float values
 * keep the integer sample range; callers apply the scale themselves.
 */
#include "legacy/blockproc/block_samples.h"

#include <algorithm>

#include "platform/primitives/channel_copy_cn.h"
#include "platform/primitives/convert_32f.h"

namespace kvlegacy {
namespace {

constexpr int kEmptyReadRegion = 102;

}  // namespace

MarginReadGeometry marginReadGeometry(int blockX, int blockY, int blockWidth, int blockHeight, int margin,
                                      int imageWidth, int imageHeight) {
    MarginReadGeometry g;
    g.clipLeft = std::max(0, margin - blockX);
    g.clipTop = std::max(0, margin - blockY);
    // Both ends count from the outer block's start, which is margin before blockX, hence the added
    // margin. With blockX 0, margin 8, blockWidth 64 and imageWidth 50, clipLeft is 8 and rightEnd
    // is 50 - 0 + 8 = 58, so 50 columns are read.
    g.rightEnd = imageWidth < blockX + margin + blockWidth ? imageWidth - blockX + margin : blockWidth + 2 * margin;
    g.bottomEnd =
        imageHeight < blockY + margin + blockHeight ? imageHeight - blockY + margin : blockHeight + 2 * margin;
    if (g.readWidth() <= 0 || g.readHeight() <= 0) throw kEmptyReadRegion;
    return g;
}

void convertToFloat(const cv::Mat& region, cv::Mat floatRegion) {
    const kvp::Size roi{region.cols, region.rows};
    auto* d = floatRegion.ptr<float>();
    const int dStep = int(floatRegion.step);
    if (region.depth() == CV_8U)
        kvp::convert8u32fCn(region.ptr<uint8_t>(), int(region.step), d, dStep, roi, region.channels());
    else kvp::convert16u32fCn(region.ptr<uint16_t>(), int(region.step), d, dStep, roi, region.channels());
}

// c is added to a typed pointer, so it counts samples and not bytes; one call for each c from 0 to
// 2 fills the region.
void copyPlaneIntoChannel(const cv::Mat& plane, int c, cv::Mat region) {
    const kvp::Size roi{plane.cols, plane.rows};
    if (plane.depth() == CV_8U)
        kvp::copy8uC1Cn(plane.ptr<uint8_t>(), int(plane.step), region.ptr<uint8_t>() + c, int(region.step), 3, roi);
    else kvp::copy16uC1Cn(plane.ptr<uint16_t>(), int(plane.step), region.ptr<uint16_t>() + c, int(region.step), 3, roi);
}

void storeRounded(const cv::Mat& floatRegion, cv::Mat dstRegion) {
    const kvp::Size roi{floatRegion.cols, floatRegion.rows};
    const int ch = floatRegion.channels();
    const auto* src = floatRegion.ptr<float>();
    const int srcStep = int(floatRegion.step);
    if (dstRegion.depth() == CV_8U)
        kvp::convert32f8uCn(src, srcStep, dstRegion.ptr<uint8_t>(), int(dstRegion.step), roi, ch);
    else kvp::convert32f16uCn(src, srcStep, dstRegion.ptr<uint16_t>(), int(dstRegion.step), roi, ch);
}

}  // namespace kvlegacy
