/*
 * Drives two block processors over small pictures: nextBlock hands out float blocks, the caller
 * changes them, and doneABlock blends them back into the destination. The tests check that
 * unchanged blocks give back the source, how pixels past the picture are filled, what init
 * refuses, and that a block must be written back before the next is taken. Rows written by two
 * bands may come out one level lower, so one helper works out those rows and another compares
 * exactly everywhere else.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "block_fixture.h"
#include "legacy/blockproc/block_proc.h"
#include "legacy/blockproc/block_proc_ps.h"

using kvlegacy::CBlockProc;
using kvlegacy::CBlockProcPS;

namespace {

// Rows that two bands share: their write-back truncates a blend of a sample
// with itself and may come out one level lower.
std::vector<bool> bandOverlapRows(int height, int blockHeight, int stepY) {
    // Replays the vertical walk of the bands. With height 90, blockHeight 40 and stepY 30 the tops
    // are 0, 30 and 50, so rows 30 to 39 and 50 to 69 are marked. stepY must be positive when one
    // band does not cover the height, or the loop never ends.
    std::vector<bool> shared(size_t(height), false);
    int top = 0, prevBottom = 0;
    for (;;) {
        for (int y = top; y < std::min(prevBottom, height); ++y) shared[size_t(y)] = true;
        if (top + blockHeight >= height) break;
        prevBottom = top + blockHeight;
        // The last band is pulled up to end on the last row, so it can share more rows with its
        // predecessor than the regular step gives.
        top = std::max(0, std::min(top + stepY, height - blockHeight));
    }
    return shared;
}

// Exact outside the shared rows, at most one level lower inside them.
void expectReproduced(const cv::Mat& expected, const cv::Mat& got, const std::vector<bool>& sharedRows) {
    // One channel per column keeps the row index equal to the picture row, which sharedRows needs,
    // and signed 32-bit values keep the sign of the difference.
    cv::Mat e, g;
    expected.reshape(1).convertTo(e, CV_32S);
    got.reshape(1).convertTo(g, CV_32S);
    for (int y = 0; y < e.rows; ++y)
        for (int x = 0; x < e.cols; ++x) {
            // Expected minus got: 1 means the result is one level lower. A result that is higher
            // gives a negative value and fails in shared rows too.
            const int d = e.at<int>(y, x) - g.at<int>(y, x);
            if (sharedRows[size_t(y)]) ASSERT_TRUE(d == 0 || d == 1) << y << "," << x << " diff " << d;
            else ASSERT_EQ(d, 0) << y << "," << x;
        }
}

struct IdentityCase {
    int type, maxValue;
    bool planar, roundTo16;
    // request serves as both block width and block height.
    int width, height, request;
    float overlap;
};

TEST(CBlockProcPS, UnchangedBlocksReproduceTheSource) {
    // The last two pictures are smaller than the requested block, so a single block has to reach
    // past the picture on both axes.
    const IdentityCase cases[] = {
        {CV_8UC3, 255, false, true, 300, 220, 64, 0.25f},    {CV_8UC3, 255, true, true, 300, 220, 64, 0.25f},
        {CV_16UC3, 32768, false, false, 170, 150, 48, 0.3f}, {CV_16UC3, 32768, true, true, 170, 150, 40, 0.2f},
        {CV_8UC3, 255, false, true, 20, 13, 64, 0.25f},      {CV_8UC3, 255, true, false, 90, 70, 128, 0.25f},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " planar " << c.planar << " " << c.width << "x"
                                        << c.height);
        const cv::Mat src = blocktest::patternPicture(c.width, c.height, c.type, c.maxValue);
        // Starting from zero makes a pixel that was never written differ from any nonzero source
        // sample.
        cv::Mat dst(src.size(), src.type(), cv::Scalar::all(0));
        CBlockProcPS proc(c.planar);
        ASSERT_EQ(proc.init(src, dst, c.roundTo16, c.request, c.request, c.overlap), 1);
        const int blocks = blocktest::runBlocks(proc, [](cv::Mat*) {});
        EXPECT_GE(blocks, 1);
        // Block height and step are read back from the processor after init, because rounding may
        // change what was requested.
        expectReproduced(src, dst, bandOverlapRows(c.height, proc.blockHeight, proc.stepY));
        // The end is stable: asking again after the last block still gives null.
        EXPECT_EQ(proc.nextBlock(), nullptr);
        EXPECT_EQ(proc.nextBlock(), nullptr);
    }
}

TEST(CBlockProcPS, BlocksAreScaledAndPaddedPastTheImage) {
    cv::Mat src(5, 6, CV_8UC3);
    // Channel 0 encodes the position as 10 * row + column, so a block sample tells which source
    // pixel it came from.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) src.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(10 * y + x), 255, 0);
    cv::Mat dst(src.size(), src.type());
    CBlockProcPS proc(false);
    ASSERT_EQ(proc.init(src, dst, false, 16, 16, 0.25f), 1);
    cv::Mat* blocks = proc.nextBlock();
    ASSERT_NE(blocks, nullptr);
    const cv::Mat& b = blocks[0];
    // 255 / 256, so 8-bit samples are divided by 256 and full white stays just below 1.
    EXPECT_FLOAT_EQ(b.at<cv::Vec3f>(0, 0)[1], 0.99609375f);
    EXPECT_FLOAT_EQ(b.at<cv::Vec3f>(15, 15)[0], 45.0f / 256.0f);  // corner takes the last image pixel
    // Column 12 is past the 6 columns and takes column 5 of row 2, hence 25. Below, row 12 takes
    // row 4 at column 3, hence 43.
    EXPECT_FLOAT_EQ(b.at<cv::Vec3f>(2, 12)[0], 25.0f / 256.0f);
    EXPECT_FLOAT_EQ(b.at<cv::Vec3f>(12, 3)[0], 43.0f / 256.0f);
}

// init accepts these source types and returns 1; the refusal only shows when the first block is
// asked for.
TEST(CBlockProcPS, UnsupportedSourceGivesNoBlock) {
    for (int type : {CV_8UC1, CV_32FC3}) {
        cv::Mat src(20, 20, type, cv::Scalar::all(1)), dst = src.clone();
        CBlockProcPS proc(false);
        ASSERT_EQ(proc.init(src, dst, false, 8, 8, 0.25f), 1);
        EXPECT_EQ(proc.nextBlock(), nullptr);
    }
}

TEST(CBlockProcPS, RefusedInit) {
    const cv::Mat src(40, 50, CV_8UC3, cv::Scalar::all(9));
    struct Case {
        const char* what;
        cv::Mat dst;
        int bw, bh;
        float overlap;
    } cases[] = {
        {"smaller destination", cv::Mat(39, 50, CV_8UC3), 16, 16, 0.25f},
        {"narrower destination", cv::Mat(40, 10, CV_8UC3), 16, 16, 0.25f},
        {"other destination type", cv::Mat(40, 50, CV_16UC3), 16, 16, 0.25f},
        {"zero block", cv::Mat(40, 50, CV_8UC3), 0, 16, 0.25f},
        {"overlap 1", cv::Mat(40, 50, CV_8UC3), 16, 16, 1.0f},
        {"negative overlap", cv::Mat(40, 50, CV_8UC3), 16, 16, -0.1f},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The matrices in the table are allocated without contents, so they are cleared here for
        // the zero count at the end to mean that nothing was written.
        c.dst.setTo(cv::Scalar::all(0));
        CBlockProcPS proc(false);
        EXPECT_EQ(proc.init(src, c.dst, false, c.bw, c.bh, c.overlap), 0);
        EXPECT_EQ(proc.nextBlock(), nullptr);
        // With no block handed out there is nothing to write back, and doneABlock throws an int.
        EXPECT_THROW(proc.doneABlock(), int);
        EXPECT_EQ(cv::countNonZero(c.dst.reshape(1)), 0);
    }
}

// A block handed out but never written back leaves a gap the next
// write-back cannot blend against.
TEST(BlockProtocol, SkippedBlockIsRefusedAtWriteBack) {
    const cv::Mat src = blocktest::patternPicture(200, 40, CV_8UC3, 255);
    cv::Mat dst(src.size(), src.type());
    CBlockProcPS ps(false);
    // A block of 64 rows covers the 40-row picture, so the blocks follow each other in a single
    // band.
    ASSERT_EQ(ps.init(src, dst, false, 32, 64, 0.25f), 1);
    ASSERT_NE(ps.nextBlock(), nullptr);
    ps.doneABlock();
    ASSERT_NE(ps.nextBlock(), nullptr);
    // Two nextBlock calls in a row: the second block is dropped without write-back, and the third
    // no longer adjoins written pixels.
    ASSERT_NE(ps.nextBlock(), nullptr);
    // EXPECT_THROW checks only the type, so the inner handler compares the code and rethrows. This
    // processor throws 0, the one with a margin throws 101.
    EXPECT_THROW(
        try { ps.doneABlock(); } catch (int code) {
            EXPECT_EQ(code, 0);
            throw;
        },
        int);
    CBlockProc withMargin(false);
    ASSERT_EQ(withMargin.init(src, dst, 40, 40, false, 8, 4, 0), 1);
    ASSERT_NE(withMargin.nextBlock(), nullptr);
    withMargin.doneABlock();
    ASSERT_NE(withMargin.nextBlock(), nullptr);
    ASSERT_NE(withMargin.nextBlock(), nullptr);
    EXPECT_THROW(
        try { withMargin.doneABlock(); } catch (int code) {
            EXPECT_EQ(code, 101);
            throw;
        },
        int);
}

// A 3x3 box filter through blocks with a margin of at least 1 matches the
// filter of the whole picture (the vertical seams may come out one lower).
TEST(CBlockProc, BoxFilterWithMarginMatchesTheWholePicture) {
    const cv::Mat src = blocktest::patternPicture(230, 170, CV_8UC3, 255);
    for (bool planar : {false, true})
        for (int margin : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "planar " << planar << " margin " << margin);
            cv::Mat dst(src.size(), src.type(), cv::Scalar::all(0));
            CBlockProc proc(planar);
            // The block size includes the margin on both sides, so adding 2 * margin keeps the
            // inner area at 64 x 48 for both margins.
            ASSERT_EQ(proc.init(src, dst, 64 + 2 * margin, 48 + 2 * margin, false, 12, margin, 0), 1);
            // The filter runs in place and its border rule falsifies only the outermost ring of
            // the block. A margin of 1 is enough to hold that ring, which is not written back.
            blocktest::runBlocks(proc, [planar](cv::Mat* b) {
                for (int c = 0; c < (planar ? 3 : 1); ++c)
                    cv::blur(b[c], b[c], cv::Size(3, 3), {-1, -1}, cv::BORDER_REPLICATE);
            });
            cv::Mat whole;
            src.convertTo(whole, CV_32FC3, 1.0 / 256);
            // Replication at the picture's edge matches the margin of edge blocks, which repeats
            // the first row and column.
            cv::blur(whole, whole, cv::Size(3, 3), {-1, -1}, cv::BORDER_REPLICATE);
            cv::Mat expected;
            whole.convertTo(expected, CV_8UC3, 256.0);
            expectReproduced(expected, dst, bandOverlapRows(src.rows, proc.blockHeight, proc.stepY));
        }
}

TEST(CBlockProc, FirstBlockMarginCopiesTheFirstRowAndColumn) {
    const cv::Mat src = blocktest::patternPicture(80, 60, CV_8UC3, 255);
    cv::Mat dst(src.size(), src.type());
    CBlockProc proc(false);
    ASSERT_EQ(proc.init(src, dst, 40, 40, false, 4, 5, 0), 1);
    cv::Mat* b = proc.nextBlock();
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c) {
            // Block coordinates are picture coordinates plus the margin of 5: block column 12 is
            // picture column 7, and every margin row above repeats picture row 0.
            EXPECT_FLOAT_EQ(b[0].at<cv::Vec3f>(i, 5 + 7)[c], src.at<cv::Vec3b>(0, 7)[c] / 256.0f);
            EXPECT_FLOAT_EQ(b[0].at<cv::Vec3f>(5 + 9, i)[c], src.at<cv::Vec3b>(9, 0)[c] / 256.0f);
        }
    // An inner block's margin holds real image pixels.
    proc.doneABlock();
    b = proc.nextBlock();
    ASSERT_NE(b, nullptr);
    // Block column 0 lies 5 pixels left of the inner area, which starts at blockX, and block row 8
    // is picture row 3 because this is still the first band.
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(b[0].at<cv::Vec3f>(5 + 3, 0)[c], src.at<cv::Vec3b>(3, proc.blockX - 5)[c] / 256.0f);
}

TEST(CBlockProc, WrapSmoothingTouchesOnlyTheMargin) {
    const cv::Mat src = blocktest::patternPicture(120, 100, CV_8UC3, 255);
    cv::Mat dst(src.size(), src.type());
    CBlockProc plain(false), wrapped(false);
    ASSERT_EQ(plain.init(src, dst, 64, 64, false, 8, 8, 0), 1);
    ASSERT_EQ(wrapped.init(src, dst, 64, 64, false, 8, 8, 1), 1);
    const cv::Mat a = plain.nextBlock()[0].clone(), b = wrapped.nextBlock()[0].clone();
    // The inner area is 64 - 2 * 8 = 48 on each side and starts after the margin.
    const cv::Rect inner(8, 8, 48, 48);
    // Exact equality: the last init argument, 1 for smoothing, must not alter a single inner
    // sample.
    EXPECT_EQ(cv::norm(a(inner), b(inner), cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(a.rowRange(0, 4), b.rowRange(0, 4), cv::NORM_INF), 0.0);
}

TEST(CBlockProc, RefusedInit) {
    const cv::Mat src(40, 50, CV_16UC3, cv::Scalar::all(9));
    struct Case {
        const char* what;
        cv::Mat dst;
        // Width 8 with margin 4 leaves 8 - 2 * 4 = 0 inner columns. Width 32 with margin 2 leaves
        // 28, and an overlap of 28 would leave a step of 0.
        int bw, bh, overlap, margin, mode;
    } cases[] = {
        {"smaller destination", cv::Mat(40, 49, CV_16UC3), 32, 32, 4, 2, 0},
        {"other type", cv::Mat(40, 50, CV_8UC3), 32, 32, 4, 2, 0},
        {"margins eat the block", cv::Mat(40, 50, CV_16UC3), 8, 32, 0, 4, 0},
        {"overlap as long as the block", cv::Mat(40, 50, CV_16UC3), 32, 32, 28, 2, 0},
        {"negative margin", cv::Mat(40, 50, CV_16UC3), 32, 32, 4, -1, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.dst.setTo(cv::Scalar::all(0));
        CBlockProc proc(false);
        EXPECT_EQ(proc.init(src, c.dst, c.bw, c.bh, false, c.overlap, c.margin, c.mode), 0);
        EXPECT_EQ(proc.nextBlock(), nullptr);
        EXPECT_EQ(cv::countNonZero(c.dst.reshape(1)), 0);
    }
}

// Wrap smoothing is on here, yet the source must come back, since the smoothed margin is not part
// of what is written.
TEST(CBlockProc, UnchangedBlocksReproduce16Bit) {
    const cv::Mat src = blocktest::patternPicture(150, 130, CV_16UC3, 32768);
    cv::Mat dst(src.size(), src.type(), cv::Scalar::all(0));
    CBlockProc proc(true);
    ASSERT_EQ(proc.init(src, dst, 60, 60, true, 10, 6, 1), 1);
    blocktest::runBlocks(proc, [](cv::Mat*) {});
    expectReproduced(src, dst, bandOverlapRows(src.rows, proc.blockHeight, proc.stepY));
}

}  // namespace
