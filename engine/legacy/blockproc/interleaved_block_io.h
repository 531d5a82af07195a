// The part the two interleaved block processors share: the source and
// destination (three-channel, 8-bit or 16-bit), the float blocks handed to
// the caller, the band buffer, reading a block with its margin and writing
// a processed block back with the two-stage overlap blend.
#pragma once
#include <functional>

#include <opencv2/core.hpp>

#include "legacy/blockproc/block_traversal.h"

namespace kvlegacy {

class InterleavedBlockIO : public BlockTraversal {
public:
    cv::Mat src;          // shares the caller's pixels
    cv::Mat dst;          // same size and type as src
    bool planar = false;  // three CV_32FC1 blocks, else one CV_32FC3
    cv::Mat blocks[3];
    cv::Mat bandBuffer;  // source type, blockHeight rows x imageWidth

    int32_t margin = 0;

    // 1, or 0 when the source is neither CV_8UC3 nor CV_16UC3. Throws the int
    // 102 when the outer block holds no image pixel.
    int readBlock();

protected:
    explicit InterleavedBlockIO(bool planarBlocks) : planar(planarBlocks) {}

    bool sourceSupported() const { return src.type() == CV_8UC3 || src.type() == CV_16UC3; }
    // Takes the headers and (re)creates the block matrices and band buffer
    // for the layout already stored.
    void attachImages(const cv::Mat& source, const cv::Mat& destination);
    void createBuffers();
    int usedBlocks() const { return planar ? 3 : 1; }

    // Weights of the newer data for an overlap of n samples (n + 1 entries).
    using WeightsFor = std::function<const float*(int n)>;
    // Throws `negativeOverlapFailure` when the block starts right of the
    // written part of the band, the int 0 for a negative vertical overlap or
    // an unsupported type.
    void writeBackBlock(const WeightsFor& weightsFor, int negativeOverlapFailure);

private:
    void readRegionIntoBlocks(const cv::Mat& region, int atX, int atY);
    void blendBlockIntoBand(const float* w, int overlap);
    void storeBlockIntoBand();
    void writeBandIntoDestination(const float* w, int overlap);
};

}  // namespace kvlegacy
