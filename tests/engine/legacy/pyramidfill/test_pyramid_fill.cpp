/*
 * Checks filling of empty pixels through an image pyramid and the grid resampling that relies on
 * it. Reduction averages the valid pixels of 2 x 2 blocks, and enlargement hands coarse values
 * back to pixels that are still empty. The AIC tests take one sample per grid point, either
 * directly or from a known pixel nearby with its offset recorded, and the recovery test puts such
 * samples back into a full plane and fills the gaps. Empty pixels are marked by a large negative
 * value, not by a separate mask.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <string>

#include "legacy/pyramidfill/aic_resample.h"
#include "legacy/pyramidfill/pyramid_fill.h"

using namespace kvlegacy;

namespace {

// Each value spells its position, row 2 column 3 being 23, so the expected block means can be read
// off the indices.
cv::Mat ramp(int rows, int cols) {
    cv::Mat m(rows, cols, CV_32F);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) m.at<float>(y, x) = float(10 * y + x);
    return m;
}

TEST(PyramidFill, FullPlaneIsLeftAlone) {
    cv::Mat m = ramp(6, 7);
    const cv::Mat before = m.clone();
    pyramidFill_32f(m);
    EXPECT_EQ(cv::norm(m, before, cv::NORM_INF), 0.0);
}

TEST(PyramidFill, FourByFourHoleTakesTheMeanOfItsBlock) {
    cv::Mat m = ramp(4, 4);
    m.at<float>(1, 2) = kEmptyValue;  // block rows 0-1, columns 2-3: 2, 3, 13
    pyramidFill_32f(m);
    EXPECT_FLOAT_EQ(m.at<float>(1, 2), (2.0f + 3.0f + 13.0f) / 3.0f);
    // Pixels that were valid keep their own value and do not take the block mean.
    EXPECT_FLOAT_EQ(m.at<float>(0, 0), 0.0f);
}

TEST(PyramidFill, FiveByFiveLastBlocksShareARowAndColumn) {
    const cv::Mat m = ramp(5, 5);
    cv::Mat coarse;
    pyramidFillD_32f(m, coarse);
    // Odd sizes round up: five rows give blocks 0-1, 2-3 and 3-4, the last one moved back to stay
    // inside.
    ASSERT_EQ(coarse.rows, 3);
    ASSERT_EQ(coarse.cols, 3);
    // Last block row averages rows 3 and 4, last block column columns 3 and 4.
    EXPECT_FLOAT_EQ(coarse.at<float>(2, 0), (30 + 31 + 40 + 41) / 4.0f);
    EXPECT_FLOAT_EQ(coarse.at<float>(0, 2), (3 + 4 + 13 + 14) / 4.0f);
    EXPECT_FLOAT_EQ(coarse.at<float>(2, 2), (33 + 34 + 43 + 44) / 4.0f);
}

// A shared row or column keeps the value of the earlier block, whatever the
// thread split of the fill.
TEST(PyramidFill, SharedRowTakesTheEarlierBlock) {
    cv::Mat coarse = (cv::Mat_<float>(3, 3) << 1, 2, 3, 4, 5, 6, 7, 8, 9);
    cv::Mat fine(5, 5, CV_32F, cv::Scalar(kEmptyValue));
    pyramidFillU_32f(coarse, fine);
    // Row 3 lies in the blocks of rows 2-3 and 3-4, and keeps 4, 5, 6 from the first of them;
    // column 3 follows the same rule.
    const float expected[5][5] = {{1, 1, 2, 2, 3}, {1, 1, 2, 2, 3}, {4, 4, 5, 5, 6}, {4, 4, 5, 5, 6}, {7, 7, 8, 8, 9}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(fine.at<float>(y, x), expected[y][x]) << x << "," << y;
}

TEST(PyramidFill, EmptyThreshold) {
    cv::Mat m(1, 3, CV_32F);
    m.at<float>(0, 0) = -9.9e19f;
    m.at<float>(0, 1) = -9.8e19f;
    m.at<float>(0, 2) = kEmptyValue;
    // The limit lies between the first two values: -9.9e19 counts as empty, -9.8e19 does not.
    EXPECT_EQ(countEmptyPixels_32f(m), 2);
}

// A plane with no valid element used to halve for ever; it now stops at a
// single empty element and ends with a defined value everywhere.
TEST(PyramidFill, AllEmptyPlaneEnds) {
    // cv::Size takes the width first, so these are an odd plane, a single pixel, a column of nine
    // and a row of six.
    for (cv::Size size : {cv::Size(7, 5), cv::Size(1, 1), cv::Size(1, 9), cv::Size(6, 1)}) {
        cv::Mat m(size, CV_32F, cv::Scalar(kEmptyValue));
        pyramidFill_32f(m);
        EXPECT_EQ(countEmptyPixels_32f(m), 0);
        EXPECT_EQ(cv::norm(m, cv::NORM_INF), double(kAllEmptyFill));
    }
}

TEST(PyramidFill, SingleRowAndColumnLevelsStayInside) {
    // Level 1 holds 1, 3 and empty for blocks {0, 1}, {2, 3} and {3, 4}. Level 2 averages its last
    // two to 3, which travels back down to pixel 4.
    cv::Mat row = (cv::Mat_<float>(1, 5) << 1, kEmptyValue, 3, kEmptyValue, kEmptyValue);
    pyramidFill_32f(row);
    EXPECT_EQ(countEmptyPixels_32f(row), 0);
    EXPECT_FLOAT_EQ(row.at<float>(0, 1), 1.0f);  // block {0, 1}: mean of 1
    EXPECT_FLOAT_EQ(row.at<float>(0, 4), 3.0f);  // block {3, 4} empty: filled from level 2 through level 1
    cv::Mat column(7, 1, CV_32F, cv::Scalar(kEmptyValue));
    column.at<float>(6, 0) = 5.0f;
    pyramidFill_32f(column);
    // With one valid pixel, each mean on the way up is 5, so the whole column must become 5.
    EXPECT_EQ(cv::norm(column - 5.0f, cv::NORM_INF), 0.0);
}

TEST(PyramidFill, ReductionReusesAFittingPlane) {
    const cv::Mat m = ramp(8, 6);
    cv::Mat coarse(4, 3, CV_32F, cv::Scalar(0));
    const uchar* data = coarse.data;
    pyramidFillD_32f(m, coarse);
    // An output of the right size and type keeps its buffer; the 2 x 2 plane below is replaced by
    // one of 4 rows and 3 columns.
    EXPECT_EQ(coarse.data, data);
    cv::Mat wrong(2, 2, CV_32F);
    pyramidFillD_32f(m, wrong);
    EXPECT_EQ(wrong.size(), cv::Size(3, 4));
}

// Holds the input and output planes of one downSampleAIC call. The start values act as markers:
// offsets of -99 and an alpha of 99 that survive a run show that these were not written. The input
// starts with nothing known, mask 0 and trimap 128, and known() then marks single pixels.
struct AicPlanes {
    cv::Mat picture, trimap, mask, colour, outTrimap, outMask, colOff, rowOff;
    AicPlanes(int rows, int cols, int gridRows, int gridCols)
        : picture(rows, cols, CV_8UC4, cv::Scalar(1, 2, 3, 4)),
          trimap(rows, cols, CV_8UC1, cv::Scalar(128)),
          mask(rows, cols, CV_8UC1, cv::Scalar(0)),
          colour(gridRows, gridCols, CV_8UC4, cv::Scalar(0, 0, 0, 99)),
          outTrimap(gridRows, gridCols, CV_8UC1, cv::Scalar(0)),
          outMask(gridRows, gridCols, CV_8UC1, cv::Scalar(0)),
          colOff(gridRows, gridCols, CV_32SC1, cv::Scalar(-99)),
          rowOff(gridRows, gridCols, CV_32SC1, cv::Scalar(-99)) {}
    void run(int step) { downSampleAIC(picture, trimap, mask, colour, outTrimap, outMask, colOff, rowOff, step); }
    void known(int y, int x, uchar t, cv::Vec4b c = {0, 0, 0, 0}) {
        mask.at<uchar>(y, x) = 255;
        trimap.at<uchar>(y, x) = t;
        picture.at<cv::Vec4b>(y, x) = c;
    }
};

TEST(DownSampleAIC, KnownSampleIsCopiedWithItsMaskByte) {
    AicPlanes p(8, 8, 2, 2);
    p.mask.at<uchar>(4, 4) = 7;
    p.trimap.at<uchar>(4, 4) = 200;
    p.picture.at<cv::Vec4b>(4, 4) = cv::Vec4b(10, 20, 30, 40);
    p.run(4);
    // Grid point (1, 1) with step 4 samples pixel (4, 4). Its mask is non-zero, so the pixel is
    // copied directly, mask byte 7 included, and no offset is stored.
    EXPECT_EQ(p.outMask.at<uchar>(1, 1), 7);
    EXPECT_EQ(p.outTrimap.at<uchar>(1, 1), 200);
    EXPECT_EQ(p.colour.at<cv::Vec4b>(1, 1), cv::Vec4b(10, 20, 30, 99));  // alpha byte not written
    EXPECT_EQ(p.colOff.at<int>(1, 1), -99);
}

TEST(DownSampleAIC, RarerClassWinsWithItsNearestPixel) {
    // Both labels take the role of the rarer class, so a fixed preference for either would fail
    // one pass.
    for (bool moreBackground : {true, false}) {
        AicPlanes p(12, 12, 3, 3);
        // Window of sample (8, 8) with step 4: rows and columns 6..9.
        const int few = 3, many = 5;
        const uchar fewLabel = moreBackground ? 255 : 0, manyLabel = moreBackground ? 0 : 255;
        // (9, 9) and (7, 9) tie at squared distance 2 from (8, 8); the expected winner is the one
        // in the lower column, whose blue value is 51.
        const cv::Point fewAt[] = {{9, 9}, {7, 9}, {6, 6}};  // nearest of them: (7, 9) at m=-1, j=1
        const cv::Point manyAt[] = {{6, 7}, {9, 6}, {8, 6}, {9, 7}, {6, 9}};
        for (int i = 0; i < few; ++i) p.known(fewAt[i].y, fewAt[i].x, fewLabel, cv::Vec4b(uchar(50 + i), 0, 0, 0));
        for (int i = 0; i < many; ++i) p.known(manyAt[i].y, manyAt[i].x, manyLabel);
        p.run(4);
        EXPECT_EQ(p.outTrimap.at<uchar>(2, 2), fewLabel);
        EXPECT_EQ(p.outMask.at<uchar>(2, 2), 255);
        EXPECT_EQ(p.colour.at<cv::Vec4b>(2, 2)[0], 51);
        EXPECT_EQ(p.colOff.at<int>(2, 2), -1);
        EXPECT_EQ(p.rowOff.at<int>(2, 2), 1);
    }
}

TEST(DownSampleAIC, WindowIsClippedAtThePictureAndRunsMinusHalfToHalf) {
    AicPlanes p(9, 9, 3, 3);
    p.known(1, 1, 0);    // inside the window of sample (0, 0): offsets 1
    p.known(6, 6, 255);  // offset +2 from sample (4, 4): outside [-2, 2)
    p.known(3, 3, 0);    // offset -1 from (4, 4)
    p.run(4);
    // The window of sample (0, 0) would start at -2 and is cut to rows and columns 0..1, which
    // still contains (1, 1).
    EXPECT_EQ(p.outTrimap.at<uchar>(0, 0), 0);
    EXPECT_EQ(p.colOff.at<int>(0, 0), 1);
    EXPECT_EQ(p.outTrimap.at<uchar>(1, 1), 0);
    EXPECT_EQ(p.colOff.at<int>(1, 1), -1);
    EXPECT_EQ(p.outMask.at<uchar>(0, 2), 0);  // nothing known near (0, 8): copied with mask 0
    EXPECT_EQ(p.outTrimap.at<uchar>(0, 2), 128);
}

TEST(DownSampleAIC, PlanesThatDoNotFitAreRefused) {
    AicPlanes p(8, 8, 3, 3);  // grid point 2 samples row 8: outside
    EXPECT_THROW(p.run(4), const char*);
    AicPlanes q(8, 8, 2, 2);
    // One row of mask for a grid of two rows.
    q.outMask = cv::Mat(1, 2, CV_8UC1);
    EXPECT_THROW(q.run(4), const char*);
    AicPlanes r(8, 8, 2, 2);
    r.trimap = cv::Mat(8, 8, CV_16UC1);
    EXPECT_THROW(r.run(4), const char*);
}

TEST(UpsampleRecover, SamplesLandAtCellCentresAndTheRestIsFilled) {
    cv::Mat samples = (cv::Mat_<float>(2, 2) << 1, 2, 3, 4);
    cv::Mat zeros(2, 2, CV_32SC1, cv::Scalar(0)), out(8, 8, CV_32F, cv::Scalar(7));
    // Each sample goes to its grid index times 4 plus 2, so the second lands in column 6. The old
    // content, 7, does not survive: pixel (0, 0) takes 1 from the nearby sample.
    upsampleRecover_a1a2a3bPyramidMemorySave(samples, zeros, zeros, out, 4);
    EXPECT_EQ(out.at<float>(2, 2), 1.0f);
    EXPECT_EQ(out.at<float>(2, 6), 2.0f);
    EXPECT_EQ(out.at<float>(6, 2), 3.0f);
    EXPECT_EQ(out.at<float>(6, 6), 4.0f);
    EXPECT_EQ(countEmptyPixels_32f(out), 0);
    EXPECT_EQ(out.at<float>(0, 0), 1.0f);
    // Offsets that leave the plane drop their sample instead of writing
    // outside it.
    cv::Mat far(2, 2, CV_32SC1, cv::Scalar(100));
    EXPECT_NO_THROW(upsampleRecover_a1a2a3bPyramidMemorySave(samples, far, zeros, out, 4));
    // All four samples were dropped, so the fill started from a wholly empty plane and still left
    // no empty pixel.
    EXPECT_EQ(countEmptyPixels_32f(out), 0);
}

}  // namespace
