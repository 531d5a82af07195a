/*
 * Runs the block traversal over separate planes and sends the result either to a display picture
 * or back into the planes. init checks the input, fixes the layout and sizes the buffers;
 * nextBlock then moves on and fills the float blocks, and planardoneABlock blends them into a band
 * and writes the band out when its row is complete. Whether dst is empty decides the mode, and
 * with it where samples are read from and which band buffers exist. In-place output overwrites its
 * own input, so there the reads go through a window of saved rows.
 */
#include "legacy/blockproc/planar_block_proc.h"

#include <algorithm>

#include "legacy/blockproc/blend_weights.h"
#include "legacy/blockproc/block_edges.h"
#include "legacy/blockproc/block_layout.h"
#include "legacy/blockproc/block_samples.h"
#include "legacy/hostpixels/host_pixel_layout.h"

namespace kvlegacy {
namespace {

constexpr int kNegativeHorizontalOverlap = 101;
constexpr int kProtocolBroken = 0;
constexpr uint8_t kOpaque = 255;
// 16-bit host samples show as v >> 7, full from 32640 on.
constexpr int kDisplayFullFrom16 = 32640;

// The 0 for an unknown type equals no accepted plane count, so validPlanes turns such a type down.
int planesOfHostType(int hostType) {
    switch (hostType) {
    case 16:
    case 32: return 1;
    case 17:
    case 33: return 3;
    default: return 0;
    }
}

int depthOfHostType(int hostType) { return hostType == 16 || hostType == 17 ? CV_8U : CV_16U; }

template <typename T>
uint8_t displayByte(T v) {
    // For 16-bit samples 16384 gives 128 and 32640 gives 255. Without the cap, 32768 would shift
    // to 256 and wrap to 0 in a byte, turning full white black.
    if constexpr (sizeof(T) == 1) return v;
    else return v >= kDisplayFullFrom16 ? uint8_t(255) : uint8_t(v >> 7);
}

// One row of the band into B, G, R, A display pixels; blended rows mix with
// what the previous band wrote (the blue byte stands for grey pixels).
template <typename T>
void writeDisplayRow(const T* band, int channels, uint8_t* d, int width, const float* w, bool blend) {
    for (int c = 0; c < width; ++c, d += 4) {
        const T* px = band + size_t(c) * channels;
        const uint8_t r = displayByte(px[0]);
        const uint8_t g = channels == 3 ? displayByte(px[1]) : r;
        const uint8_t b = channels == 3 ? displayByte(px[2]) : r;
        if (blend) {
            const float wn = *w, wo = 1.0f - *w;
            // The old bytes are all read before the first write, because a grey pixel takes d[0]
            // for all three and d[0] is about to change. The mix is made on display bytes, not on
            // the band's samples: w 0.25, new 200 and old 100 give 125.
            const uint8_t oldB = d[0], oldG = channels == 3 ? d[1] : d[0], oldR = channels == 3 ? d[2] : d[0];
            d[0] = uint8_t(wn * float(b) + wo * float(oldB));
            d[1] = uint8_t(wn * float(g) + wo * float(oldG));
            d[2] = uint8_t(wn * float(r) + wo * float(oldR));
        } else {
            d[0] = b;
            d[1] = g;
            d[2] = r;
        }
        d[3] = kOpaque;
    }
}

template <typename T>
void writeDisplayBand(const cv::Mat& band, cv::Mat& dst, int top, int rows, int imageHeight, int width, const float* w,
                      int overlap) {
#pragma omp parallel for schedule(static)
    for (int i = 0; i < rows; ++i) {
        if (top + i >= imageHeight) continue;
        // One weight serves the whole row, and it is read only while i is below overlap. width is
        // the image's, so columns of a wider destination beyond it are not written.
        writeDisplayRow(band.ptr<T>(i), band.channels(), dst.ptr<uint8_t>(top + i), width, w + i, i < overlap);
    }
}

template <typename T>
void writePlaneBand(const cv::Mat& band, cv::Mat& plane, int top, int rows, int imageHeight, int width, const float* w,
                    int overlap) {
#pragma omp parallel for schedule(static)
    for (int i = 0; i < rows; ++i) {
        if (top + i >= imageHeight) continue;
        const T* b = band.ptr<T>(i);
        T* d = plane.ptr<T>(top + i);
        // Rows past the overlap are plain copies. The rows above it already hold the previous
        // band's output in this plane, and that output is what d contributes to the mix below.
        if (i >= overlap) {
            std::copy(b, b + width, d);
            continue;
        }
        for (int c = 0; c < width; ++c) d[c] = T(w[i] * float(b[c]) + (1.0f - w[i]) * float(d[c]));
    }
}

template <typename T>
void blendPlaneColumns(cv::Mat& block, const cv::Mat& band, int channel, int bandX, int m, int rows, const float* w,
                       int overlap) {
    const int channels = band.channels();
#pragma omp parallel for schedule(static)
    for (int r = 0; r < rows; ++r) {
        float* b = block.ptr<float>(m + r) + m;
        // The same code serves both band forms: with a single-channel band the channel offset is 0
        // and the stride 1, with an interleaved one the stride skips the other channels.
        const T* old = band.ptr<T>(r) + size_t(bandX) * channels + channel;
        for (int j = 0; j < overlap; ++j) b[j] = w[j] * b[j] + (1.0f - w[j]) * float(old[size_t(j) * channels]);
    }
}

}  // namespace

int CPlanarBlockProc::computeBlockLayout(bool roundTo16, int length, int block, int overlapPixels, int* blockOut,
                                         int* stepOut) {
    // Turns the overlap in pixels into the part of the block outside it: block 64 with 16
    // overlapping pixels gives 0.75. block must not be 0, which init ensures by checking the inner
    // sizes first.
    const float fraction = 1.0f - float(overlapPixels) / float(block);
    return blockLayoutAlongAxis(roundTo16, length, block, fraction, blockOut, stepOut);
}

bool CPlanarBlockProc::validPlanes(const cv::Mat* planes, int count) const {
    if (!planes || (count != 1 && count != 3)) return false;
    // The host type names the planes to read: a mismatch reads missing planes.
    if (planesOfHostType(hostType) != count) return false;
    const cv::Mat& first = planes[0];
    if (first.empty() || first.channels() != 1 || first.depth() != depthOfHostType(hostType)) return false;
    // Only plane 0 is checked against the host type; the others must equal it in size and type, so
    // later code can take the depth from plane 0 alone.
    for (int p = 1; p < count; ++p)
        if (planes[p].size() != first.size() || planes[p].type() != first.type()) return false;
    return true;
}

bool CPlanarBlockProc::validDisplayDestination(const cv::Mat& destination) const {
    return destination.type() == CV_8UC4 && destination.cols >= imageWidth && destination.rows >= imageHeight;
}

int CPlanarBlockProc::init(const cv::Mat* planes, const cv::Mat& destination, int inPlanes, int outPlanes,
                           int requestWidth, int requestHeight, bool roundTo16, int overlapPixels, int marginWidth,
                           int mode, int type) {
    // Cleared first so that a rejected or throwing call leaves no traversal: nextBlock then
    // returns null until an init succeeds.
    initialised = false;
    numOfInPlanes = inPlanes;
    numOfOutPlanes = outPlanes;
    if (inPlanes != outPlanes) throw "numOfInPlanes != numOfOutPlanes";
    // Stored before the check because validPlanes compares the planes with hostType.
    hostType = type;
    if (!validPlanes(planes, inPlanes)) return 0;
    imageWidth = planes[0].cols;
    imageHeight = planes[0].rows;
    if (!destination.empty() && !validDisplayDestination(destination)) return 0;
    // The requested size includes both margins: 80 with a margin of 8 leaves an inner block of 64.
    // The inner size is what the layout and the overlap limit work on.
    const int innerWidth = requestWidth - 2 * marginWidth, innerHeight = requestHeight - 2 * marginWidth;
    if (marginWidth < 0 || innerWidth < 1 || innerHeight < 1) return 0;
    if (overlapPixels < 0 || overlapPixels >= std::min(innerWidth, innerHeight)) return 0;

    // Mat assignment shares pixels, so in-place results written to srcPlanes reach the caller's
    // planes. Unused entries are emptied to drop planes from an earlier init.
    for (int p = 0; p < 3; ++p) srcPlanes[p] = p < inPlanes ? planes[p] : cv::Mat();
    dst = destination;
    margin = marginWidth;
    marginMode = mode;
    blockCountX = computeBlockLayout(roundTo16, imageWidth, innerWidth, overlapPixels, &blockWidth, &stepX);
    blockCountY = computeBlockLayout(roundTo16, imageHeight, innerHeight, overlapPixels, &blockHeight, &stepY);
    // Needs dst, margin, the block sizes and the planes stored above: they decide the mode, the
    // outer size and the sample type of each buffer.
    createBuffers();
    restartTraversal();
    windowTop = 0;
    windowLoaded = false;
    initialised = true;
    return 1;
}

void CPlanarBlockProc::createBuffers() {
    const cv::Size outer(blockWidth + 2 * margin, blockHeight + 2 * margin);
    for (int p = 0; p < 3; ++p) {
        const bool used = p < numOfInPlanes;
        if (used) blocks[p].create(outer, CV_32FC1);
        else blocks[p].release();
        if (used && !displayMode()) {
            bandPlanes[p].create(blockHeight, imageWidth, srcPlanes[0].type());
            rowWindow[p].create(outer.height, imageWidth, srcPlanes[0].type());
        } else {
            bandPlanes[p].release();
            rowWindow[p].release();
        }
    }
    if (displayMode()) bandBuffer.create(blockHeight, imageWidth, remapPSImageType(hostType));
    else bandBuffer.release();
    // One array serves both axes, so it is sized by the longer side.
    weights = std::make_unique<float[]>(size_t(std::max(blockWidth, blockHeight) + 2 * margin));
    windowRows = std::min(imageHeight, outer.height);
}

// Makes the window hold the unprocessed image rows y0 .. y0 + windowRows - 1:
// rows already in the window are kept (the planes may hold processed data
// there by now), the rest come from the planes.
void CPlanarBlockProc::refreshWindow(int y0) {
    // Blocks of one band share y0, so the window changes only when a new band begins.
    if (windowLoaded && y0 == windowTop) return;
    // With 80 window rows and y0 going from 0 to 40, shift is 40: rows 40..79 move to 0..39 and
    // image rows 80..119 are loaded behind them. On the first load shift equals windowRows, so
    // nothing is kept and every row comes from the planes.
    const int shift = windowLoaded ? y0 - windowTop : windowRows;
    const int kept = std::max(0, windowRows - shift);
    for (int p = 0; p < numOfInPlanes; ++p) {
        // Moves upward in ascending order, so each row is read before a later copy overwrites it.
        for (int r = 0; r < kept; ++r) rowWindow[p].row(shift + r).copyTo(rowWindow[p].row(r));
        for (int r = kept; r < windowRows && y0 + r < imageHeight; ++r)
            srcPlanes[p].row(y0 + r).copyTo(rowWindow[p].row(r));
    }
    windowTop = y0;
    windowLoaded = true;
}

void CPlanarBlockProc::readBlock() {
    const MarginReadGeometry g =
        marginReadGeometry(blockX, blockY, blockWidth, blockHeight, margin, imageWidth, imageHeight);
    const int x0 = std::max(0, blockX - margin), y0 = std::max(0, blockY - margin);
    const cv::Rect into(g.clipLeft, g.clipTop, g.readWidth(), g.readHeight());
    // Has to run before the regions are taken. The previous band may already have overwritten
    // plane rows that this block still needs in unprocessed form.
    if (!displayMode()) refreshWindow(y0);
    for (int p = 0; p < numOfInPlanes; ++p) {
        // Window row 0 is image row y0, hence the 0 in the second rectangle; columns are not
        // shifted.
        const cv::Mat region = displayMode() ? srcPlanes[p](cv::Rect(x0, y0, g.readWidth(), g.readHeight()))
                                             : rowWindow[p](cv::Rect(x0, 0, g.readWidth(), g.readHeight()));
        convertToFloat(region, blocks[p](into));
        padBlockEdges(blocks[p], g.clipLeft, g.clipTop, blocks[p].cols - g.rightEnd, blocks[p].rows - g.bottomEnd);
        blocks[p].convertTo(blocks[p], -1, readScale(sampleDepth()));
        if (marginMode == 1) smoothWrapBorder(blocks[p], margin, RampPrecision::Double);
    }
}

cv::Mat* CPlanarBlockProc::nextBlock() {
    if (!initialised) return nullptr;
    // Until a block is written back the first one is handed out again without moving; after that
    // each call advances, so every block needs its planardoneABlock before the next call.
    if (!atFirstBlock() && !advance()) return nullptr;
    readBlock();
    return blocks;
}

// The result points into the shared array and is valid only until the next call; the column blend
// is finished before the row weights are made.
const float* CPlanarBlockProc::linearWeights(int n) {
    makeLinearWeights(n, weights.get());
    return weights.get();
}

void CPlanarBlockProc::scaleAndBlendColumns(const cv::Mat* band, bool bandInterleaved) {
    const float scale = writeBackScale(sampleDepth());
    // Scaling comes before the early return because a block without a left overlap must also be
    // back at sample range, where 0.5 becomes 128 for 8-bit data, before it is stored.
    for (int p = 0; p < numOfInPlanes; ++p) blocks[p].convertTo(blocks[p], -1, scale);
    const int overlap = doneRight - blockX;
    if (overlap <= 0) return;
    const float* w = linearWeights(overlap);
    for (int p = 0; p < numOfInPlanes; ++p) {
        const cv::Mat& b = bandInterleaved ? band[0] : band[p];
        const int channel = bandInterleaved ? p : 0;
        if (sampleDepth() == CV_8U)
            blendPlaneColumns<uint8_t>(blocks[p], b, channel, blockX, margin, validHeight(), w, overlap);
        else blendPlaneColumns<uint16_t>(blocks[p], b, channel, blockX, margin, validHeight(), w, overlap);
    }
}

void CPlanarBlockProc::storeIntoBand() {
    const int vw = validWidth(), vh = validHeight();
    const cv::Rect inner(margin, margin, vw, vh);
    if (!displayMode()) {
        for (int p = 0; p < numOfInPlanes; ++p)
            storeRounded(blocks[p](inner), bandPlanes[p](cv::Rect(blockX, 0, vw, vh)));
        return;
    }
    const cv::Mat bandPart = bandBuffer(cv::Rect(blockX, 0, vw, vh));
    if (numOfInPlanes == 1) {
        storeRounded(blocks[0](inner), bandPart);
        return;
    }
    // Rounds each float plane into a temporary integer plane first, then places it in its channel
    // of the interleaved band.
    cv::Mat plane(vh, vw, sampleDepth());
    for (int p = 0; p < 3; ++p) {
        storeRounded(blocks[p](inner), plane);
        copyPlaneIntoChannel(plane, p, bandPart);
    }
}

void CPlanarBlockProc::planardoneABlockQtImage() {
    scaleAndBlendColumns(&bandBuffer, true);
    storeIntoBand();
    // Earlier blocks of a row stop here; the picture is touched only once the band spans the full
    // image width, so the vertical blend handles each row once.
    if (!bandComplete()) return;
    const int overlap = prevBandBottom - blockY;
    if (overlap < 0) throw kProtocolBroken;
    const float* w = linearWeights(overlap);
    if (sampleDepth() == CV_8U)
        writeDisplayBand<uint8_t>(bandBuffer, dst, blockY, validHeight(), imageHeight, imageWidth, w, overlap);
    else writeDisplayBand<uint16_t>(bandBuffer, dst, blockY, validHeight(), imageHeight, imageWidth, w, overlap);
}

void CPlanarBlockProc::planardoneABlockInPlace() {
    scaleAndBlendColumns(bandPlanes, false);
    storeIntoBand();
    if (!bandComplete()) return;
    const int overlap = prevBandBottom - blockY;
    if (overlap < 0) throw kProtocolBroken;
    const float* w = linearWeights(overlap);
    // The planes are overwritten here, although the next band may still overlap these rows; it
    // reads them from rowWindow, which kept the unprocessed copy.
    for (int p = 0; p < numOfInPlanes; ++p) {
        if (sampleDepth() == CV_8U)
            writePlaneBand<uint8_t>(bandPlanes[p], srcPlanes[p], blockY, validHeight(), imageHeight, imageWidth, w,
                                    overlap);
        else
            writePlaneBand<uint16_t>(bandPlanes[p], srcPlanes[p], blockY, validHeight(), imageHeight, imageWidth, w,
                                     overlap);
    }
}

void CPlanarBlockProc::planardoneABlock() {
    if (!initialised) throw kProtocolBroken;
    // A skipped block can show up here: with blocks of 40 and a step of 30, doneRight is 40 after
    // the first, and going straight to blockX 60 leaves columns 40..59 unwritten.
    if (doneRight < blockX) throw kNegativeHorizontalOverlap;
    if (displayMode()) planardoneABlockQtImage();
    else planardoneABlockInPlace();
    markBlockWritten();
}

}  // namespace kvlegacy
