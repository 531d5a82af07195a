/*
 * Walks an image in overlapping blocks without margins, the overlap given as a fraction of the
 * block, and blends results back with Blackman-shaped ramps. After init succeeds, nextBlock and
 * doneABlock alternate until nextBlock returns null.
 */
#include "legacy/blockproc/block_proc_ps.h"

#include "legacy/blockproc/blend_weights.h"
#include "legacy/blockproc/block_layout.h"

namespace kvlegacy {
namespace {

// A NaN fails both comparisons and is refused. An overlap of 1 would leave a share of 0, by which
// the layout divides.
bool overlapFractionValid(float overlap) { return overlap >= 0.0f && overlap < 1.0f; }

}  // namespace

int CBlockProcPS::computeBlockLayout(bool roundTo16, int imageLength, int blockLength, float overlap,
                                     int* outBlockLength, int* outStep) {
    return blockLayoutAlongAxis(roundTo16, imageLength, blockLength, 1.0f - overlap, outBlockLength, outStep);
}

int CBlockProcPS::init(const cv::Mat& source, const cv::Mat& destination, bool roundTo16, int requestWidth,
                       int requestHeight, float overlap) {
    // A refused init leaves the object unusable until one succeeds, whatever it held before.
    initialised = false;
    // A smaller destination would be overrun by the band write-back.
    if (source.empty() || destination.size() != source.size() || destination.type() != source.type()) return 0;
    if (requestWidth < 1 || requestHeight < 1 || !overlapFractionValid(overlap)) return 0;
    attachImages(source, destination);
    blockCountX = computeBlockLayout(roundTo16, imageWidth, requestWidth, overlap, &blockWidth, &stepX);
    blockCountY = computeBlockLayout(roundTo16, imageHeight, requestHeight, overlap, &blockHeight, &stepY);
    createBuffers();
    restartTraversal();
    initialised = true;
    return 1;
}

cv::Mat* CBlockProcPS::nextBlock() {
    if (!initialised) return nullptr;
    // Advancing is skipped at the first block, which would otherwise never be handed out.
    if (!atFirstBlock() && !advance()) return nullptr;
    return readBlock() ? blocks : nullptr;
}

void CBlockProcPS::doneABlock() {
    if (!initialised) throw 0;
    writeBackBlock(
        [this](int n) {
            // The member keeps the ramp alive after the lambda returns; the pointer holds only
            // until the next ramp is built.
            weightScratch = makeBlendWeights(n, blendAlpha);
            return weightScratch.data();
        },
        0);
}

}  // namespace kvlegacy
