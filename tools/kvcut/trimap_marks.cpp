/*
 * Sorts each trimap pixel by the two grey thresholds into keep, cut or compute. One path writes
 * that choice as a mask byte, the other counts the kinds and turns each shortage into a sentence.
 * Both read single-channel 8-bit rows and must apply the thresholds alike, or the check would
 * accept another mask than the one built.
 */
#include "trimap_marks.h"

#include <algorithm>

namespace kvcut {
namespace {

// Both marks are odd and the compute byte is even, so the low bit alone tells them apart.
constexpr uint8_t kMaskKeep = 255, kMaskCut = 1, kMaskCompute = 126;

struct MarkCensus {
    long keep = 0, cut = 0, compute = 0;
    // The extremes start reversed so that the first pixel replaces both.
    int lightest = 0, darkest = 255;
};

MarkCensus countMarks(const cv::Mat& grey) {
    MarkCensus c;
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t* row = grey.ptr<uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x) {
            const int v = row[x];
            if (v >= kKeepFromGrey) ++c.keep;
            else if (v <= kCutUpToGrey) ++c.cut;
            else ++c.compute;
            c.lightest = std::max(c.lightest, v);
            c.darkest = std::min(c.darkest, v);
        }
    }
    return c;
}

}  // namespace

cv::Mat maskFromTrimap(const cv::Mat& grey) {
    cv::Mat mask(grey.size(), CV_8U);
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t* in = grey.ptr<uint8_t>(y);
        uint8_t* out = mask.ptr<uint8_t>(y);
        // Both thresholds are inclusive: 250 becomes 255, 5 becomes 1, and 6 and 249 both become
        // 126.
        for (int x = 0; x < grey.cols; ++x)
            out[x] = in[x] >= kKeepFromGrey ? kMaskKeep : (in[x] <= kCutUpToGrey ? kMaskCut : kMaskCompute);
    }
    return mask;
}

std::vector<std::string> missingMarks(const cv::Mat& grey) {
    const MarkCensus c = countMarks(grey);
    std::vector<std::string> missing;
    // A KEEP painted light grey is a common slip: name the level found.
    if (c.keep == 0)
        missing.push_back("the trimap has no KEEP (white) pixels: KEEP is grey " + std::to_string(kKeepFromGrey) +
                          " or lighter, and its lightest grey is " + std::to_string(c.lightest));
    if (c.cut == 0)
        missing.push_back("the trimap has no CUT (black) pixels: CUT is grey " + std::to_string(kCutUpToGrey) +
                          " or darker, and its darkest grey is " + std::to_string(c.darkest));
    // Unlike the other two kinds, a few pixels can still be too few: 2 is reported as a number, 0
    // as "no".
    if (c.compute < kFewestComputePixels)
        missing.push_back("the trimap has " + (c.compute == 0 ? std::string("no") : std::to_string(c.compute)) +
                          " COMPUTE (grey) pixels: paint at least " + std::to_string(kFewestComputePixels) +
                          " pixels grey (" + std::to_string(kCutUpToGrey + 1) + " to " +
                          std::to_string(kKeepFromGrey - 1) + ") along the edge to compute");
    return missing;
}

}  // namespace kvcut
