// Runs a float operation over a large interleaved three-channel host image
// (CV_8UC3 or CV_16UC3) one overlapping block at a time; the overlaps are
// cross-faded with Blackman-shaped weights so that no seams show.
//
// Protocol: init; then repeat nextBlock, process the float block(s) in place,
// doneABlock, until nextBlock returns null.
#pragma once
#include <vector>

#include "legacy/blockproc/interleaved_block_io.h"

namespace kvlegacy {

class CBlockProcPS : public InterleavedBlockIO {
public:
    const float blendAlpha = -0.05f;  // window parameter of the blend weights

    explicit CBlockProcPS(bool planar) : InterleavedBlockIO(planar) {}

    // overlap is a fraction of the block length, 0 <= overlap < 1. Returns 1;
    // 0 (and no traversal) when the destination differs from the source in
    // size or type, the source is empty, a block size is below 1 or the
    // overlap lies outside 0..1.
    int init(const cv::Mat& src, const cv::Mat& dst, bool roundTo16, int blockWidth, int blockHeight, float overlap);
    // The float blocks of the next block (three when planar, else the first),
    // or null when the traversal is over or the source type is unsupported.
    cv::Mat* nextBlock();
    // Writes the processed block back. Throws the int 0 when the protocol is
    // broken or the source type is unsupported.
    void doneABlock();

    static int computeBlockLayout(bool roundTo16, int imageLength, int blockLength, float overlap, int* outBlockLength,
                                  int* outStep);

private:
    bool initialised = false;
    std::vector<float> weightScratch;
};

}  // namespace kvlegacy
