// The overlap blends at one horizontal and one vertical seam, with blocks
// whose contents differ (the k-th block handed out is filled with its own
// level), so the blend weights show in the written samples.
//
// Two layouts give two blocks per band and two bands:
// - Blackman weights: 28 x 28, request 16, overlap 0.25 -> blocks at 0 and
//   12, overlaps of 4 samples, weights 0, .5, 1, 1;
// - linear weights: 29 x 29, inner request 16 (margin 2), overlap 4 pixels
//   -> blocks at 0 and 13, overlaps of 3 samples, weights .25, .5, .75.
// Horizontal seam: band = left * (1 - w) + w * right, rounded to nearest.
// Vertical seam: dst = trunc(w * lower band + (1 - w) * upper band).
#include <gtest/gtest.h>

#include <vector>

#include "block_fixture.h"
#include "legacy/blockproc/block_proc.h"
#include "legacy/blockproc/block_proc_ps.h"
#include "legacy/blockproc/planar_block_proc.h"

using kvlegacy::CBlockProc;
using kvlegacy::CBlockProcPS;
using kvlegacy::CPlanarBlockProc;

namespace {

// Levels of the four blocks in the order they are handed out.
const float kBlockLevel[4] = {40, 120, 201, 41};

std::vector<int> repeat(int value, int count) { return std::vector<int>(size_t(count), value); }

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The expected picture: each row of the picture takes one of the profiles.
struct SeamPicture {
    int size;
    std::vector<std::vector<int>> rowProfile;  // per image row
};

// Blackman, 28 x 28, seams at 12..15 both ways.
//  upper band: 40, then 40*(1-w) + 120*w = 40, 80, 120, 120, then 120
//  lower band: 201, then 201, 121, 41, 41, then 41
//  rows 12..15 with w = 0, .5, 1, 1: row 12 the upper band, row 13
//  trunc((upper + lower) / 2), rows 14, 15 the lower band.
SeamPicture blackmanSeams() {
    const std::vector<int> upper = join({repeat(40, 12), {40, 80, 120, 120}, repeat(120, 12)});
    const std::vector<int> lower = join({repeat(201, 12), {201, 121, 41, 41}, repeat(41, 12)});
    const std::vector<int> half = join({repeat(120, 12), {120, 100, 80, 80}, repeat(80, 12)});
    SeamPicture p{28, {}};
    for (int y = 0; y < 28; ++y) p.rowProfile.push_back(y <= 12 ? upper : y == 13 ? half : lower);
    return p;
}

// Linear, 29 x 29, seams at 13..15 both ways, w = .25, .5, .75.
//  upper band: 40, then 60, 80, 100, then 120
//  lower band: 201, then 161, 121, 81, then 41
//  row 13: trunc(.25 lower + .75 upper), row 14: trunc(.5 ...), row 15: trunc(.75 ...)
SeamPicture linearSeams() {
    const std::vector<int> upper = join({repeat(40, 13), {60, 80, 100}, repeat(120, 13)});
    const std::vector<int> lower = join({repeat(201, 13), {161, 121, 81}, repeat(41, 13)});
    const std::vector<int> quarter = join({repeat(80, 13), {85, 90, 95}, repeat(100, 13)});
    const std::vector<int> half = join({repeat(120, 13), {110, 100, 90}, repeat(80, 13)});
    const std::vector<int> threeQuarters = join({repeat(160, 13), {135, 110, 85}, repeat(60, 13)});
    SeamPicture p{29, {}};
    for (int y = 0; y < 29; ++y)
        p.rowProfile.push_back(y <= 12 ? upper : y == 13 ? quarter : y == 14 ? half : y == 15 ? threeQuarters : lower);
    return p;
}

// Fills every handed-out block with its level (plus c in channel or plane c,
// which the blends carry through unchanged).
struct FillByOrder {
    float scale;
    int channels;  // per block matrix: 3 interleaved, else 1
    int blocks;    // matrices handed out per block
    int k = 0;
    void operator()(cv::Mat* b) {
        for (int i = 0; i < blocks; ++i) {
            cv::Scalar s;
            for (int c = 0; c < channels; ++c) s[c] = (kBlockLevel[k] + float(c + i)) * scale;
            b[i].setTo(s);
        }
        ++k;
    }
};

// Channel c of picture must hold the profile plus c.
void expectSeams(const SeamPicture& expected, const cv::Mat& got, int channel, int offset) {
    ASSERT_EQ(got.rows, expected.size);
    cv::Mat one;
    cv::extractChannel(got, one, channel);
    one.convertTo(one, CV_32S);
    for (int y = 0; y < expected.size; ++y)
        for (int x = 0; x < expected.size; ++x) {
            ASSERT_EQ(one.at<int>(y, x), expected.rowProfile[size_t(y)][size_t(x)] + offset)
                << "row " << y << " column " << x << " channel " << channel;
        }
}

TEST(BlockSeams, BlackmanWeightsInTheInterleavedProcessor) {
    for (bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planar blocks" : "interleaved block");
        const SeamPicture expected = blackmanSeams();
        const cv::Mat src(28, 28, CV_8UC3, cv::Scalar::all(0));
        cv::Mat dst = src.clone();
        CBlockProcPS proc(planar);
        ASSERT_EQ(proc.init(src, dst, false, 16, 16, 0.25f), 1);
        FillByOrder fill{1.0f / 256, planar ? 1 : 3, planar ? 3 : 1};
        EXPECT_EQ(blocktest::runBlocks(proc, std::ref(fill)), 4);
        for (int c = 0; c < 3; ++c) expectSeams(expected, dst, c, c);
    }
}

TEST(BlockSeams, LinearWeightsInTheMarginProcessor) {
    for (bool planar : {false, true}) {
        SCOPED_TRACE(planar ? "planar blocks" : "interleaved block");
        const SeamPicture expected = linearSeams();
        const cv::Mat src(29, 29, CV_8UC3, cv::Scalar::all(0));
        cv::Mat dst = src.clone();
        CBlockProc proc(planar);
        ASSERT_EQ(proc.init(src, dst, 20, 20, false, 4, 2, 0), 1);
        FillByOrder fill{1.0f / 256, planar ? 1 : 3, planar ? 3 : 1};
        EXPECT_EQ(blocktest::runBlocks(proc, std::ref(fill)), 4);
        for (int c = 0; c < 3; ++c) expectSeams(expected, dst, c, c);
    }
}

TEST(BlockSeams, LinearWeightsInThePlanarProcessor) {
    struct Case {
        const char* what;
        bool display;
        int depth, hostType;
    } cases[] = {
        {"display, 8-bit planes", true, CV_8U, 17},
        {"in place, 8-bit planes", false, CV_8U, 17},
        {"in place, 16-bit planes", false, CV_16U, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SeamPicture expected = linearSeams();
        cv::Mat planes[3];
        for (cv::Mat& p : planes) p = cv::Mat(29, 29, CV_MAKETYPE(c.depth, 1), cv::Scalar(0));
        cv::Mat dst = c.display ? cv::Mat(29, 29, CV_8UC4, cv::Scalar::all(0)) : cv::Mat();
        CPlanarBlockProc proc;
        ASSERT_EQ(proc.init(planes, dst, 3, 3, 20, 20, false, 4, 2, 0, c.hostType), 1);
        FillByOrder fill{c.depth == CV_8U ? 1.0f / 256 : 1.0f / 32768, 1, 3};
        EXPECT_EQ(blocktest::runBlocks(proc, std::ref(fill), &CPlanarBlockProc::planardoneABlock), 4);
        if (c.display) {
            // Bytes blue, green, red, alpha: plane 0 is red.
            for (int p = 0; p < 3; ++p) expectSeams(expected, dst, 2 - p, p);
            cv::Mat alpha;
            cv::extractChannel(dst, alpha, 3);
            EXPECT_EQ(cv::countNonZero(alpha != 255), 0);
        } else {
            for (int p = 0; p < 3; ++p) expectSeams(expected, planes[p], 0, p);
        }
    }
}

}  // namespace
