// The cell layouts of both recoveries, the partial-pixel count and the
// centre weights.
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include <cmath>
#include <utility>
#include <vector>

#include "cfmatting/centre_weight_table.h"
#include "cfmatting/partial_pixels.h"
#include "cfmatting/recover_cell.h"
#include "cfmatting/recovery_cells.h"
#include "recovery_fixture.h"

namespace {

// Returns the sizes and checks on the way that each start equals the sum of the sizes before it:
// 100, 100, 40 must start at 0, 100 and 200. The caller's expected sizes then settle the total
// length.
std::vector<int> sizesOf(const std::vector<CellSpan>& spans) {
    std::vector<int> v;
    int next = 0;
    for (const CellSpan& s : spans) {
        EXPECT_EQ(s.start, next) << "cells must tile the side without gaps";
        next += s.size;
        v.push_back(s.size);
    }
    return v;
}

// The size is 100 * (1 + side / 1200) with whole-number division, capped at 600: 3599 / 1200 = 2
// gives 300, and 30000 would give 2600 without the cap. The table tests the last value before each
// step and the first one after it.
TEST(GridCellSize, GrowsBy100Per1200OfTheLongerSideUpTo600) {
    const std::vector<std::pair<int, int>> table = {{0, 100},    {1, 100},    {1199, 100}, {1200, 200}, {2399, 200},
                                                    {2400, 300}, {3599, 300}, {3600, 400}, {4799, 400}, {4800, 500},
                                                    {5999, 500}, {6000, 600}, {30000, 600}};
    for (const auto& [m, s] : table) EXPECT_EQ(gridCellSize(m), s) << "longer side " << m;
}

struct SpanCase {
    int length, cell;
    std::vector<int> sizes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpanCase; without it a failure would print the raw bytes.
void PrintTo(const SpanCase& c, std::ostream* out) { *out << "length " << c.length << ", cell " << c.cell; }

class CellSpans : public ::testing::TestWithParam<SpanCase> {};

// With a cell of 100 the limit is 25: length 124 leaves 24, which joins to make 124, while 125
// leaves 25, which stands alone. A length of 1 has no earlier cell to join and forms one itself,
// and 0 gives no cells.
TEST_P(CellSpans, RemainderJoinsBelowAQuarterCell) {
    const SpanCase c = GetParam();
    EXPECT_EQ(sizesOf(cellSpans(c.length, c.cell)), c.sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CellSpans,
    ::testing::Values(
        // Grid: 1250 x 800 with s = 200: a remainder of exactly a quarter forms its own cell.
        SpanCase{1250, 200, {200, 200, 200, 200, 200, 200, 50}}, SpanCase{800, 200, {200, 200, 200, 200}},
        // 1240: the remainder 40 joins; 1299: 99 stands alone.
        SpanCase{1240, 200, {200, 200, 200, 200, 200, 240}}, SpanCase{1299, 200, {200, 200, 200, 200, 200, 200, 99}},
        // Reduced grid of the cell recovery: 224 gives 100 + 124, 225 gives 100, 100, 25.
        SpanCase{224, 100, {100, 124}}, SpanCase{225, 100, {100, 100, 25}}, SpanCase{124, 100, {124}},
        SpanCase{125, 100, {100, 25}}, SpanCase{1, 100, {1}}, SpanCase{0, 100, {}}),
    [](const ::testing::TestParamInfo<SpanCase>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so each
        // pair of length and cell may appear only once in the table.
        return "Length" + std::to_string(info.param.length) + "Cell" + std::to_string(info.param.cell);
    });

TEST(CellGrid, RowsOuterColumnsInner) {
    const std::vector<cv::Rect> cells = cellGrid(1250, 800, 200);
    // Across, 1250 gives six cells of 200 and one of 50; down, 800 gives four. A cell's index is
    // row * 7 + column, so index 7 begins the second row.
    ASSERT_EQ(cells.size(), 7u * 4u);
    EXPECT_EQ(cells[0], cv::Rect(0, 0, 200, 200));
    EXPECT_EQ(cells[6], cv::Rect(1200, 0, 50, 200));
    EXPECT_EQ(cells[7], cv::Rect(0, 200, 200, 200));
    EXPECT_EQ(cells.back(), cv::Rect(1200, 600, 50, 200));
    EXPECT_TRUE(cellGrid(0, 800, 200).empty());
}

// 1249 * 0.18 = 224.82 becomes 224 and 1244 * 0.18 = 223.92 becomes 223. A side of 5 gives 0.9 and
// so 0, while 6 gives 1.08 and so 1.
TEST(ReducedSize, Is18PercentOfEachSideRoundedDown) {
    // Heights 1245..1249 give 224 rows (cells 100 + 124), 1250 gives 225.
    for (int h = 1245; h <= 1249; ++h) EXPECT_EQ(cellRecoveryReducedSize(10, h).height, 224) << h;
    EXPECT_EQ(cellRecoveryReducedSize(10, 1244).height, 223);
    // The product is exactly 225 here, so a result just below it, rounded down, would lose a row.
    EXPECT_EQ(cellRecoveryReducedSize(10, 1250).height, 225);
    EXPECT_EQ(cellRecoveryReducedSize(1250, 10).width, 225);
    // Under 6 pixels the reduced side is empty.
    EXPECT_EQ(cellRecoveryReducedSize(5, 6), cv::Size(0, 1));
}

TEST(PartialPixels, CountsBytesAbove5UpTo249) {
    cv::Mat all(16, 16, CV_8UC1);
    // Every byte value occurs once, so the count equals the number of values in the partial range.
    for (int i = 0; i < 256; ++i) all.at<uint8_t>(i / 16, i % 16) = uint8_t(i);
    EXPECT_EQ(numCompPixelsRecoverComputeOnly(all), 249 - 5);
    for (int v : {0, 1, 5, 250, 255}) EXPECT_FALSE(isPartialPixel(uint8_t(v))) << v;
    for (int v : {6, 126, 249}) EXPECT_TRUE(isPartialPixel(uint8_t(v))) << v;
    // A view over a larger plane counts only its own pixels.
    EXPECT_EQ(numCompPixelsRecoverComputeOnly(all(cv::Rect(0, 0, 4, 1))), 0);
    // This view holds 6..9 and 22..25, all partial. Its rows are not adjacent in memory, so the
    // count has to follow the row step.
    EXPECT_EQ(numCompPixelsRecoverComputeOnly(all(cv::Rect(6, 0, 4, 2))), 8);
    // Large enough for the parallel count.
    cv::Mat big(700, 500, CV_8UC1, cv::Scalar(255));
    big(cv::Rect(3, 5, 311, 217)).setTo(126);
    EXPECT_EQ(numCompPixelsRecoverComputeOnly(big), 311 * 217);
}

TEST(CentreWeightTable, MirrorsTheQuadrantWithZeroBorderAndUnitCentre) {
    // The expected table is built from one quadrant, which checks the mirroring of all 169 entries
    // separately from the spot values below.
    const cv::Mat expected = rectest::centreWeightsFromQuadrant();
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 13; ++c)
            EXPECT_EQ(centreWeightTable[r * 13 + c], expected.at<float>(r, c)) << r << "," << c;
    EXPECT_EQ(centreWeightTable[6 * 13 + 6], 1.0f);
    EXPECT_EQ(centreWeightTable[1 * 13 + 6], 0.01f);
    // Rows and columns are not interchangeable: row 1 has weight at its middle, while column 1 is
    // zero all the way down.
    EXPECT_EQ(centreWeightTable[6 * 13 + 1], 0.0f);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(centreWeightTable[i], 0.0f);
        EXPECT_EQ(centreWeightTable[12 * 13 + i], 0.0f);
        for (int c : {0, 1, 11, 12}) EXPECT_EQ(centreWeightTable[i * 13 + c], 0.0f);
    }
}

TEST(CentreWeightMap, LanczosEnlargementDipsSlightlyBelowZeroAndStaysAtMostOne) {
    const cv::Mat w = centreWeightMap(640, 480);
    ASSERT_EQ(w.size(), cv::Size(640, 480));
    double lo = 0, hi = 0;
    cv::minMaxLoc(w, &lo, &hi);
    // Lanczos kernels have negative lobes, so the enlargement undershoots beside the zero border.
    // Clamping the map at zero would fail here.
    EXPECT_LT(lo, 0.0);
    EXPECT_GT(lo, -0.0094);
    EXPECT_LE(hi, 1.0);
    EXPECT_GT(hi, 0.95);
    // Border pixels keep nearly their colour; corners almost exactly.
    for (int x = 0; x < w.cols; ++x) {
        // The magnitude is tested because border weights can fall on either side of zero.
        EXPECT_LT(std::abs(w.at<float>(0, x)), 0.003f);
        EXPECT_LT(std::abs(w.at<float>(w.rows - 1, x)), 0.003f);
    }
    EXPECT_LT(std::abs(w.at<float>(0, 0)), 1e-4f);
}

}  // namespace
