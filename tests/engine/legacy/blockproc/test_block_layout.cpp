/*
 * Checks how the block processors cut a picture into overlapping blocks and which weights blend
 * the overlaps. computeBlockLayout yields a count, a length and a step, and the tests then walk an
 * initialised processor to see that its real block positions agree. init has to succeed before a
 * walk; after that, nextBlock hands out a block and doneABlock finishes it before the next one is
 * requested. The weight tables are tested on their own, against listed values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "legacy/blockproc/blend_weights.h"
#include "legacy/blockproc/block_proc.h"
#include "legacy/blockproc/block_proc_ps.h"

using kvlegacy::CBlockProc;
using kvlegacy::CBlockProcPS;

namespace {

// The first four fields are the input, with overlap as a fraction of the block; length, count and
// starts are the expected layout.
struct LayoutCase {
    bool roundTo16;
    int imageLength, request;
    float overlap;
    int length, count;
    std::vector<int> starts;
};

// The block starts the traversal visits along x for a one-row image.
std::vector<int> startsAlongX(const LayoutCase& c) {
    cv::Mat src(1, c.imageLength, CV_8UC3, cv::Scalar::all(0)), dst = src.clone();
    CBlockProcPS proc(false);
    // A function that returns a value cannot use ASSERT_EQ, so a failed init is reported but the
    // walk still runs.
    EXPECT_EQ(proc.init(src, dst, c.roundTo16, c.request, 16, c.overlap), 1);
    // After init the processor already stands on the first block, so its start is stored before
    // the first advance.
    std::vector<int> starts{proc.blockX};
    while (proc.advance() && proc.blockY == 0) starts.push_back(proc.blockX);
    return starts;
}

TEST(BlockLayout, TablesWithAndWithoutRounding) {
    // The last block is pulled back to end at the image edge. Unrounded, the fifth start would be
    // 4 * 187 = 748 and end at 1004, so it becomes 1000 - 256 = 744.
    const LayoutCase cases[] = {
        {true, 1000, 256, 0.25f, 272, 5, {0, 183, 366, 549, 728}},
        {true, 500, 256, 0.25f, 336, 2, {0, 164}},
        {true, 300, 256, 0.25f, 304, 1, {0}},
        {true, 256, 256, 0.1f, 272, 1, {0}},
        {false, 1000, 256, 0.25f, 256, 5, {0, 187, 374, 561, 744}},
        {false, 200, 256, 0.25f, 256, 1, {0}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roundTo16 << " L=" << c.imageLength << " B=" << c.request);
        int length = 0, step = 0;
        EXPECT_EQ(CBlockProcPS::computeBlockLayout(c.roundTo16, c.imageLength, c.request, c.overlap, &length, &step),
                  c.count);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(startsAlongX(c), c.starts);
    }
}

TEST(BlockLayout, StepsOfTheStatedCases) {
    int length = 0, step = 0;
    CBlockProcPS::computeBlockLayout(true, 1000, 256, 0.25f, &length, &step);
    EXPECT_EQ(step, 183);
    CBlockProcPS::computeBlockLayout(true, 500, 256, 0.25f, &length, &step);
    // The walk moves by only 164 here: a block at 256 would end at 592, so it starts at 500 - 336
    // instead.
    EXPECT_EQ(step, 256);
    CBlockProcPS::computeBlockLayout(false, 1000, 256, 0.25f, &length, &step);
    EXPECT_EQ(step, 187);
}

TEST(BlockLayout, PixelOverlapOfTheMarginProcessor) {
    int length = 0, step = 0;
    CBlockProc::computeBlockLayout(false, 1000, 224, 32, &length, &step);
    EXPECT_EQ(length, 224);
    cv::Mat src(600, 600, CV_8UC3, cv::Scalar::all(0)), dst = src.clone();
    CBlockProc proc(false);
    ASSERT_EQ(proc.init(src, dst, 256, 256, false, 32, 16, 0), 1);
    // The margin of 16 on each side comes off the request, 256 - 2 * 16 = 224, and is added again
    // to the matrices handed out.
    EXPECT_EQ(proc.blockWidth, 224);
    EXPECT_EQ(proc.blockHeight, 224);
    ASSERT_NE(proc.nextBlock(), nullptr);
    EXPECT_EQ(proc.blocks[0].cols, 256);
    EXPECT_EQ(proc.blocks[0].rows, 256);
}

// A rounded request below 32 used to give a negative step; every small
// request and every overlap must give a positive step and a finite walk.
TEST(BlockLayout, SmallRoundedRequestsAlwaysStepForward) {
    for (int request = 1; request < 40; ++request)
        for (int image = 1; image < 80; ++image)
            for (float overlap : {0.0f, 0.25f, 0.5f, 0.9f, 0.99f}) {
                int length = 0, step = 0;
                const int count = CBlockProcPS::computeBlockLayout(true, image, request, overlap, &length, &step);
                ASSERT_GE(step, 1) << request << " " << image << " " << overlap;
                ASSERT_GE(count, 1);
                ASSERT_GE(length, 1);
            }
    cv::Mat src(40, 45, CV_8UC3, cv::Scalar::all(3)), dst(40, 45, CV_8UC3, cv::Scalar::all(0));
    CBlockProcPS proc(false);
    ASSERT_EQ(proc.init(src, dst, true, 20, 20, 0.95f), 1);
    int blocks = 0;
    // The limit turns a walk that never ends into a failed test instead of a hang.
    while (proc.nextBlock() && blocks < 10000) {
        proc.doneABlock();
        ++blocks;
    }
    EXPECT_LT(blocks, 10000);
    // src is all 3 and dst starts at 0, so a zero left over marks a sample no block covered.
    // countNonZero needs one channel, hence the reshape.
    EXPECT_EQ(cv::countNonZero(dst.reshape(1) == 0), 0);  // every row written
}

TEST(BlendWeights, BlackmanTable) {
    // Lengths up to 3 have tolerance 0, so the weights for 2 are exactly these five-digit literals
    // and not thirds. Zero and negative lengths give a single weight of 1.
    struct Case {
        int n;
        std::vector<float> w;
        float tol;
    } cases[] = {
        {1, {0.5f}, 0.0f},
        {2, {0.33333f, 0.66667f}, 0.0f},
        {3, {0.25f, 0.5f, 0.75f}, 0.0f},
        {4, {0.0f, 0.5f, 1.0f, 1.0f}, 1e-6f},
        {8, {0.0f, 0.0474f, 0.217f, 0.5f, 0.783f, 0.9526f, 1.0f, 1.0f}, 6e-4f},
        {0, {1.0f}, 0.0f},
        {-3, {1.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<float> w = kvlegacy::makeBlendWeights(c.n, -0.05f);
        ASSERT_EQ(w.size(), c.w.size());
        for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.w[i], c.tol) << i;
    }
}

TEST(BlendWeights, LinearTable) {
    // Weight j is (j + 1) / (n + 1), and for 1 and 3 the entry after the last is read as 1, so the
    // buffer needs room for n + 1 values.
    float w[8];
    kvlegacy::makeLinearWeights(1, w);
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 1.0f);
    kvlegacy::makeLinearWeights(3, w);
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_FLOAT_EQ(w[2], 0.75f);
    EXPECT_FLOAT_EQ(w[3], 1.0f);
    kvlegacy::makeLinearWeights(4, w);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(w[j], 0.2f * float(j + 1), 1e-6f);
}

}  // namespace
