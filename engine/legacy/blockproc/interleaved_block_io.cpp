/*
 * Carries blocks between a three-channel image and float matrices, and joins overlapping results
 * in two stages. Reading converts the image part of the outer block, pads the rest and scales the
 * samples down. Writing back scales up, blends the left overlap with the band buffer and stores
 * the block there; once the row of blocks is complete, the band goes to the destination, blended
 * with the rows the previous band left. Both overlaps come from the traversal state, so blocks
 * have to be written back in the order they were read.
 */
#include "legacy/blockproc/interleaved_block_io.h"

#include "legacy/blockproc/block_edges.h"
#include "legacy/blockproc/block_samples.h"
#include "platform/primitives/channel_copy_cn.h"

namespace kvlegacy {
namespace {

constexpr int kProtocolBroken = 0;

void copyChannelOut(const cv::Mat& region, int c, cv::Mat& plane) {
    const kvp::Size roi{region.cols, region.rows};
    if (region.depth() == CV_8U)
        kvp::copy8uCnC1(region.ptr<uint8_t>() + c, int(region.step), 3, plane.ptr<uint8_t>(), int(plane.step), roi);
    else kvp::copy16uCnC1(region.ptr<uint16_t>() + c, int(region.step), 3, plane.ptr<uint16_t>(), int(plane.step), roi);
}

// dst row = trunc(w * band + (1 - w) * dst) over every sample of the row.
template <typename T>
void blendRowTruncating(const T* band, T* d, int samples, float w) {
    for (int x = 0; x < samples; ++x) d[x] = T(w * float(band[x]) + (1.0f - w) * float(d[x]));
}

template <typename T>
void writeBandRows(const cv::Mat& band, cv::Mat& dst, int top, int rows, int imageHeight, const float* w, int overlap) {
    const int samples = dst.cols * dst.channels();
#pragma omp parallel for schedule(static)
    for (int i = 0; i < rows; ++i) {
        // An OpenMP loop may not be left with break, so rows below the image are skipped one by
        // one.
        if (top + i >= imageHeight) continue;
        const T* b = band.ptr<T>(i);
        T* d = dst.ptr<T>(top + i);
        // The first overlap rows of the destination already hold the previous band's result, which
        // is mixed in; later rows take the band unchanged.
        if (i < overlap) blendRowTruncating(b, d, samples, w[i]);
        else std::copy(b, b + samples, d);
    }
}

template <typename T>
void blendColumns(cv::Mat* blocks, bool planar, const cv::Mat& band, int m, int bandX, int rows, const float* w,
                  int overlap) {
#pragma omp parallel for schedule(static)
    for (int r = 0; r < rows; ++r) {
        const T* b = band.ptr<T>(r) + size_t(bandX) * 3;
        for (int i = 0; i < overlap; ++i)
            for (int c = 0; c < 3; ++c) {
                float& v = planar ? blocks[c].ptr<float>(r + m)[i + m] : blocks[0].ptr<float>(r + m)[(i + m) * 3 + c];
                // v is the newer sample, already back at integer scale, so it mixes directly with
                // the band. With w 0.25, band 100 and v 200 the result is 75 + 50 = 125.
                v = float(b[i * 3 + c]) * (1.0f - w[i]) + w[i] * v;
            }
    }
}

}  // namespace

void InterleavedBlockIO::attachImages(const cv::Mat& source, const cv::Mat& destination) {
    src = source;
    dst = destination;
    imageWidth = src.cols;
    imageHeight = src.rows;
}

void InterleavedBlockIO::createBuffers() {
    const cv::Size outer(blockWidth + 2 * margin, blockHeight + 2 * margin);
    for (int c = 0; c < 3; ++c) {
        if (planar) blocks[c].create(outer, CV_32FC1);
        else if (c == 0) blocks[c].create(outer, CV_32FC3);
        else blocks[c].release();
    }
    // The buffer needs no clearing: the blend reads it only left of doneRight, where the current
    // band has already been stored.
    bandBuffer.create(blockHeight, imageWidth, src.type());
}

void InterleavedBlockIO::readRegionIntoBlocks(const cv::Mat& region, int atX, int atY) {
    const cv::Rect into(atX, atY, region.cols, region.rows);
    if (!planar) {
        // The region of blocks[0] is a header over the same pixels, so the conversion writes
        // straight into the block.
        convertToFloat(region, blocks[0](into));
        return;
    }
    cv::Mat plane(region.rows, region.cols, region.depth());
    for (int c = 0; c < 3; ++c) {
        copyChannelOut(region, c, plane);
        convertToFloat(plane, blocks[c](into));
    }
}

int InterleavedBlockIO::readBlock() {
    if (!sourceSupported()) return 0;
    const MarginReadGeometry g =
        marginReadGeometry(blockX, blockY, blockWidth, blockHeight, margin, imageWidth, imageHeight);
    const cv::Rect from(std::max(0, blockX - margin), std::max(0, blockY - margin), g.readWidth(), g.readHeight());
    readRegionIntoBlocks(src(from), g.clipLeft, g.clipTop);
    const int outerWidth = blockWidth + 2 * margin, outerHeight = blockHeight + 2 * margin;
    for (int c = 0; c < usedBlocks(); ++c) {
        // The last two arguments are the columns and rows past the image's end: an outer width of
        // 80 with rightEnd 58 leaves 22 columns to fill.
        padBlockEdges(blocks[c], g.clipLeft, g.clipTop, outerWidth - g.rightEnd, outerHeight - g.bottomEnd);
        blocks[c].convertTo(blocks[c], -1, readScale(src.depth()));
    }
    return 1;
}

void InterleavedBlockIO::blendBlockIntoBand(const float* w, int overlap) {
    if (src.depth() == CV_8U)
        blendColumns<uint8_t>(blocks, planar, bandBuffer, margin, blockX, validHeight(), w, overlap);
    else blendColumns<uint16_t>(blocks, planar, bandBuffer, margin, blockX, validHeight(), w, overlap);
}

void InterleavedBlockIO::storeBlockIntoBand() {
    const int vw = validWidth(), vh = validHeight();
    const cv::Rect inner(margin, margin, vw, vh);
    const cv::Mat bandPart = bandBuffer(cv::Rect(blockX, 0, vw, vh));
    if (!planar) {
        storeRounded(blocks[0](inner), bandPart);
        return;
    }
    cv::Mat plane(vh, vw, src.depth());
    for (int c = 0; c < 3; ++c) {
        storeRounded(blocks[c](inner), plane);
        copyPlaneIntoChannel(plane, c, bandPart);
    }
}

void InterleavedBlockIO::writeBandIntoDestination(const float* w, int overlap) {
    if (src.depth() == CV_8U) writeBandRows<uint8_t>(bandBuffer, dst, blockY, validHeight(), imageHeight, w, overlap);
    else writeBandRows<uint16_t>(bandBuffer, dst, blockY, validHeight(), imageHeight, w, overlap);
}

void InterleavedBlockIO::writeBackBlock(const WeightsFor& weightsFor, int negativeOverlapFailure) {
    const int overlapX = doneRight - blockX;
    // Both checks come before the blocks are scaled, so these two throws leave the block data as
    // the caller left it.
    if (overlapX < 0) throw negativeOverlapFailure;
    if (!sourceSupported()) throw kProtocolBroken;
    const float scale = writeBackScale(src.depth());
    for (int c = 0; c < usedBlocks(); ++c) blocks[c].convertTo(blocks[c], -1, scale);
    // The mix is made in the float block first, and storing the block then replaces the band's
    // overlap with it. In the reverse order the older samples would be gone before they could be
    // blended.
    if (overlapX > 0) blendBlockIntoBand(weightsFor(overlapX), overlapX);
    storeBlockIntoBand();
    if (bandComplete()) {
        const int overlapY = prevBandBottom - blockY;
        if (overlapY < 0) throw kProtocolBroken;
        // With overlapY 0, as in the first band, no weight is read and the rows are copied.
        writeBandIntoDestination(weightsFor(overlapY), overlapY);
    }
    // Comes last because overlapX above is measured from the previous doneRight.
    markBlockWritten();
}

}  // namespace kvlegacy
