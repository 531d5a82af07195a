// The block processor for pictures held as separate planes: one or three
// single-channel 8-bit or 16-bit planes. Display mode (a destination given)
// writes a 32-bit B, G, R, A picture with alpha 255, plane 0 as red; in-place
// mode (no destination) writes the result back into the planes, keeping a
// window of unprocessed rows for the blocks that still overlap them.
#pragma once
#include <memory>

#include <opencv2/core.hpp>

#include "legacy/blockproc/block_traversal.h"

namespace kvlegacy {

class CPlanarBlockProc : public BlockTraversal {
public:
    cv::Mat rowWindow[3];  // in-place: unprocessed image rows from windowTop on
    int32_t windowTop = 0;
    int32_t windowRows = 0;
    int32_t hostType = 0;  // 16, 17 (8-bit), 32, 33 (16-bit)
    int32_t margin = 0;
    int32_t marginMode = 0;
    int32_t numOfInPlanes = 0;
    int32_t numOfOutPlanes = 0;
    cv::Mat dst;  // display mode: CV_8UC4, empty in in-place mode
    cv::Mat srcPlanes[3];
    cv::Mat blocks[3];      // CV_32FC1, the margins included
    cv::Mat bandPlanes[3];  // in-place band buffers
    cv::Mat bandBuffer;     // display band buffer, interleaved

    // Block sizes include both margins. Throws the text
    // "numOfInPlanes != numOfOutPlanes" when the counts differ. Returns 1; 0
    // (and no traversal) when the host type does not match the plane count
    // and depth, the planes differ in size or type, a display destination is
    // not CV_8UC4 or smaller than the planes, or the sizes leave no block.
    int init(const cv::Mat* srcPlanes, const cv::Mat& dst, int numOfInPlanes, int numOfOutPlanes, int blockWidth,
             int blockHeight, bool roundTo16, int overlapPixels, int margin, int marginMode, int hostType);
    // numOfInPlanes float blocks, or null when the traversal is complete.
    // Throws the int 102 for a block with no image pixel.
    cv::Mat* nextBlock();
    // Throws the int 101 when the block starts right of the written part of
    // the band, the int 0 for a broken protocol.
    void planardoneABlock();

    static int computeBlockLayout(bool roundTo16, int length, int block, int overlapPixels, int* blockOut,
                                  int* stepOut);

private:
    bool initialised = false;
    bool windowLoaded = false;
    std::unique_ptr<float[]> weights;

    bool displayMode() const { return !dst.empty(); }
    int sampleDepth() const { return srcPlanes[0].depth(); }
    bool validPlanes(const cv::Mat* planes, int count) const;
    bool validDisplayDestination(const cv::Mat& destination) const;
    void createBuffers();
    void refreshWindow(int y0);
    void readBlock();
    void planardoneABlockQtImage();
    void planardoneABlockInPlace();
    void scaleAndBlendColumns(const cv::Mat* band, bool bandInterleaved);
    void storeIntoBand();
    const float* linearWeights(int n);
};

}  // namespace kvlegacy
