// The position of a block traversal shared by the block processors: blocks
// left to right within a band, bands top to bottom, the last block of a row
// or band flush with the image edge.
#pragma once
#include <algorithm>
#include <cstdint>

namespace kvlegacy {

struct BlockTraversal {
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t blockWidth = 0, blockHeight = 0;
    int32_t stepX = 0, stepY = 0;
    int32_t blockCountX = 0, blockCountY = 0;
    int32_t blockX = 0, blockY = 0;
    int32_t doneRight = 0;       // band buffer written up to this column
    int32_t prevBandBottom = 0;  // the previous band reached this row

    // 1 when it moved to the next block, 0 when the traversal is complete.
    int advance();
    // Nothing written yet: the first block is handed out (again).
    bool atFirstBlock() const { return doneRight == 0 && prevBandBottom == 0; }
    void restartTraversal() { blockX = blockY = doneRight = prevBandBottom = 0; }
    int validWidth() const { return std::min(blockWidth, imageWidth - blockX); }
    int validHeight() const { return std::min(blockHeight, imageHeight - blockY); }
    bool bandComplete() const { return blockX + blockWidth >= imageWidth; }
    // After a write-back: the band buffer holds the block.
    void markBlockWritten() { doneRight = std::min(imageWidth, blockX + validWidth()); }
};

}  // namespace kvlegacy
