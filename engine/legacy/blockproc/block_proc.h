// The interleaved block processor with margins: every block handed to the
// caller carries `margin` pixels of image context on each side (replicated
// where the image ends), optionally reworked so that opposite edges join
// smoothly; overlaps are given in pixels and cross-faded linearly.
#pragma once
#include <memory>

#include "legacy/blockproc/interleaved_block_io.h"

namespace kvlegacy {

class CBlockProc : public InterleavedBlockIO {
public:
    int32_t marginMode = 0;  // 1 = wrap smoothing of each read block

    explicit CBlockProc(bool planar) : InterleavedBlockIO(planar) {}

    // Block sizes include both margins; inner block (r, c) is block element
    // (r + margin, c + margin). Returns 1; 0 (and no traversal) when the
    // destination differs from the source in size or type, the source is
    // empty, the inner request is below 1, the overlap lies outside
    // 0..inner-1 or the margin is negative.
    int init(const cv::Mat& src, const cv::Mat& dst, int blockWidth, int blockHeight, bool roundTo16, int overlapPixels,
             int margin, int marginMode);
    cv::Mat* nextBlock();
    // Throws the int 101 when the block starts right of the written part of
    // the band, the int 0 for a broken protocol or an unsupported type.
    void doneABlock();

    static int computeBlockLayout(bool roundTo16, int imageLength, int blockLength, int overlapPixels,
                                  int* outBlockLength, int* outStep);
    // Blurs the margin across the join of opposite edges (marginMode 1 only).
    void smoothWrapBorder(cv::Mat& block) const;

    const float* blendWeights() const { return weights.get(); }

private:
    bool initialised = false;
    std::unique_ptr<float[]> weights;  // max(blockWidth, blockHeight) + 2 margin entries
};

}  // namespace kvlegacy
