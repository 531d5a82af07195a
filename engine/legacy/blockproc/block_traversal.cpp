/*
 * Steps a block along its row and then down to the next band, resetting the row state on the way.
 */
#include "legacy/blockproc/block_traversal.h"

namespace kvlegacy {
namespace {

int nextStart(int start, int step, int length, int imageLength) {
    int next = start + step;
    // With imageLength 100, length 40 and step 32, start 32 leads to 64, which is pulled back to
    // 60, so the overlap grows from 8 to 12.
    if (next + length > imageLength) next = imageLength - length;
    return std::max(next, 0);
}

}  // namespace

int BlockTraversal::advance() {
    if (blockX + blockWidth < imageWidth) {
        blockX = nextStart(blockX, stepX, blockWidth, imageWidth);
        return 1;
    }
    if (blockY + blockHeight < imageHeight) {
        // Must come before the blockY update, since it needs the old band's position.
        prevBandBottom = std::min(imageHeight, blockY + blockHeight);
        blockX = 0;
        doneRight = 0;
        blockY = nextStart(blockY, stepY, blockHeight, imageHeight);
        return 1;
    }
    return 0;
}

}  // namespace kvlegacy
