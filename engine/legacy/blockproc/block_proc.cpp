/*
 * Walks an image in overlapping blocks with margins and cross-fades the processed blocks into the
 * destination. A successful init fixes the layout and restarts the traversal; the caller then
 * alternates nextBlock, which reads and optionally smooths a block, with doneABlock, which writes
 * it back. Both depend on the position and buffers held by the base class.
 */
#include "legacy/blockproc/block_proc.h"

#include <algorithm>

#include "legacy/blockproc/blend_weights.h"
#include "legacy/blockproc/block_edges.h"
#include "legacy/blockproc/block_layout.h"

namespace kvlegacy {
namespace {

constexpr int kNegativeHorizontalOverlap = 101;

}  // namespace

int CBlockProc::computeBlockLayout(bool roundTo16, int imageLength, int blockLength, int overlapPixels,
                                   int* outBlockLength, int* outStep) {
    // An overlap of 16 in a 64-pixel block gives 0.75. Rounding may lengthen the block afterwards
    // while this share stays, so the real overlap can differ from the request.
    const float fraction = 1.0f - float(overlapPixels) / float(blockLength);
    return blockLayoutAlongAxis(roundTo16, imageLength, blockLength, fraction, outBlockLength, outStep);
}

int CBlockProc::init(const cv::Mat& source, const cv::Mat& destination, int requestWidth, int requestHeight,
                     bool roundTo16, int overlapPixels, int marginWidth, int mode) {
    // Cleared first, so that after a refused init nextBlock returns null and doneABlock throws,
    // even if an earlier init succeeded.
    initialised = false;
    // A smaller destination would be overrun by the band write-back.
    if (source.empty() || destination.size() != source.size() || destination.type() != source.type()) return 0;
    if (marginWidth < 0) return 0;
    const int innerWidth = requestWidth - 2 * marginWidth, innerHeight = requestHeight - 2 * marginWidth;
    if (innerWidth < 1 || innerHeight < 1) return 0;
    // Keeping the overlap below both inner sides keeps the fraction above 0; the layout divides by
    // it.
    if (overlapPixels < 0 || overlapPixels >= std::min(innerWidth, innerHeight)) return 0;
    attachImages(source, destination);
    margin = marginWidth;
    marginMode = mode;
    blockCountX = computeBlockLayout(roundTo16, imageWidth, innerWidth, overlapPixels, &blockWidth, &stepX);
    blockCountY = computeBlockLayout(roundTo16, imageHeight, innerHeight, overlapPixels, &blockHeight, &stepY);
    createBuffers();
    weights = std::make_unique<float[]>(size_t(std::max(blockWidth, blockHeight) + 2 * margin));
    restartTraversal();
    initialised = true;
    return 1;
}

void CBlockProc::smoothWrapBorder(cv::Mat& block) const {
    if (marginMode == 1) kvlegacy::smoothWrapBorder(block, margin);
}

cv::Mat* CBlockProc::nextBlock() {
    if (!initialised) return nullptr;
    // The first block is read in place; later calls must move on before reading.
    if (!atFirstBlock() && !advance()) return nullptr;
    if (!readBlock()) return nullptr;
    for (int c = 0; c < usedBlocks(); ++c) smoothWrapBorder(blocks[c]);
    return blocks;
}

void CBlockProc::doneABlock() {
    if (!initialised) throw 0;
    writeBackBlock(
        [this](int n) {
            makeLinearWeights(n, weights.get());
            return static_cast<const float*>(weights.get());
        },
        kNegativeHorizontalOverlap);
}

}  // namespace kvlegacy
