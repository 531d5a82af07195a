/*
 * Checks the helpers that fill a picture's border from its inside and those that copy or set a
 * frame. The pictures are ramps whose values spell out row and column, so each expected number
 * names the pixel it was copied from. The image forms take their bands as left, top, right,
 * bottom, while the raw pointer forms and copyBands_32f take top, bottom, left, right. Both orders
 * appear here, and mixing them up moves the bands.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/img.h"
#include "legacy/borders/frame_copy.h"
#include "legacy/borders/replicate_border.h"

namespace {

// Each sample is base + 10 * row + column, so 21 means row 2, column 1 when base is 0. This stays
// unambiguous up to 10 columns.
template <typename T>
void fillRamp(IMG<T, 1>& img, int base = 0) {
    for (int y = 0; y < img.roiHeight; ++y)
        for (int x = 0; x < img.roiWidth; ++x) img.roiRow(y)[x] = T(base + 10 * y + x);
}

// Takes column before row, and indexes single-channel rows only.
template <typename T>
T at(const IMG<T, 1>& img, int x, int y) {
    return img.roiRow(y)[x];
}

// With every band 1 on a 4 x 4 region, the ring takes the inner 2 x 2 block,
// each corner the nearest inner corner.
template <typename T>
void expectRingFromInnerBlock() {
    IMG<T, 1> img(4, 4);
    fillRamp(img);
    replicateBorder(img, 1, 1, 1, 1);
    // Only 11, 12, 21 and 22 survive. The corner at row 0, column 3 takes 12, its nearest inner
    // pixel.
    const int expected[4][4] = {{11, 11, 12, 12}, {11, 11, 12, 12}, {21, 21, 22, 22}, {21, 21, 22, 22}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(int(at(img, x, y)), expected[y][x]) << x << "," << y;
}

TEST(ReplicateBorder, RingOfEveryElementType) {
    expectRingFromInnerBlock<ushort>();
    expectRingFromInnerBlock<short>();
    expectRingFromInnerBlock<float>();
    expectRingFromInnerBlock<uchar>();
}

TEST(ReplicateBorder, ZeroBandsChangeNothingAndATallTopBandCopiesTheLastRow) {
    IMG<float, 1> img(5, 6);
    fillRamp(img);
    replicateBorder(img, 0, 0, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(img, x, y), float(10 * y + x));
    // A top band of 5 in 6 rows leaves row 5 as the only source, so every row becomes 50 + x.
    replicateBorder(img, 0, 5, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(img, x, y), float(50 + x));
}

TEST(ReplicateBorder, ThreeChannelPixelsMoveWhole) {
    IMG<float, 3> img(5, 2);
    // Rows hold 5 pixels of 3 floats; -1 marks samples that were not set, so a copy from the wrong
    // place shows.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 15; ++x) img.roiRow(y)[x] = -1.0f;
    float* r = img.roiRow(0);
    r[6] = 10, r[7] = 20, r[8] = 30;  // pixel 2
    // Left band 2 and bottom band 1: pixels 0 and 1 take pixel 2, and row 1 takes row 0, including
    // pixel 2 itself.
    replicateBorder(img, 2, 0, 0, 1);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(img.roiRow(y)[3 * x + 0], 10.0f);
            EXPECT_EQ(img.roiRow(y)[3 * x + 1], 20.0f);
            EXPECT_EQ(img.roiRow(y)[3 * x + 2], 30.0f);
        }

    std::vector<uchar> raw = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 pixels of one row
    // The right band of 2 overwrites pixels 2 and 3 with pixel 1, so 4, 5, 6 appears three times.
    kvlegacy::replicateBorder_8u_C3(raw.data(), 12, 4, 1, 0, 0, 0, 2);
    EXPECT_EQ(raw, (std::vector<uchar>{1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
}

TEST(ReplicateBorder, RawFormsTakeTopBottomLeftRight) {
    std::vector<uchar> plane(4 * 3);
    for (int i = 0; i < 12; ++i) plane[size_t(i)] = uchar(i);
    // top 0, bottom 1, left 1, right 0
    kvlegacy::replicateBorder_8u_C1(plane.data(), 4, 4, 3, 0, 1, 1, 0);
    // Row 2 takes row 1, then column 0 takes column 1: row 1 was 4, 5, 6, 7 and both rows end as
    // 5, 5, 6, 7.
    EXPECT_EQ(plane, (std::vector<uchar>{1, 1, 2, 3, 5, 5, 6, 7, 5, 5, 6, 7}));
    std::vector<float> f = {1, 2, 3, 4, 5, 6};
    // The step counts bytes, not samples: 3 floats make 12. The top band copies row 1 upwards and
    // the right band repeats column 1.
    kvlegacy::replicateBorder_32f_C1(f.data(), 12, 3, 2, 1, 0, 0, 1);
    EXPECT_EQ(f, (std::vector<float>{4, 5, 5, 4, 5, 5}));
    kvlegacy::replicateBorder_32f_C1(f.data(), 12, 3, 0, 1, 0, 0, 1);  // no rows: nothing
}

TEST(CopyExtendTo, CropsAndPadsByReplication) {
    IMG<float, 1> src(3, 2), dst(5, 4);
    fillRamp(src);
    EXPECT_EQ(copyExtendTo(src, dst), 1);
    // The source sits at the top left; columns 3 and 4 repeat column 2, and rows 2 and 3 repeat
    // row 1.
    const float expected[4][5] = {{0, 1, 2, 2, 2}, {10, 11, 12, 12, 12}, {10, 11, 12, 12, 12}, {10, 11, 12, 12, 12}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(dst, x, y), expected[y][x]) << x << "," << y;

    // Equal sizes give a plain copy, and a smaller destination receives the top left part of the
    // source.
    IMG<float, 1> same(3, 2), small(2, 1);
    copyExtendTo(src, same);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(same, x, y), at(src, x, y));
    copyExtendTo(src, small);
    EXPECT_EQ(at(small, 0, 0), 0.0f);
    EXPECT_EQ(at(small, 1, 0), 1.0f);
}

TEST(FrameCopies, SixteenBitFrameAndFrameFill) {
    IMG<ushort, 1> src(6, 5), dst(6, 5);
    // A base of 100 keeps every source sample different from the zeros in the destination.
    fillRamp(src, 100);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) dst.roiRow(y)[x] = 0;
    // The frame is 2 columns wide and 1 row high, so columns 2 and 3 of rows 1 to 3 must stay 0.
    copyFrameTo(src, dst, 2, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool frame = y < 1 || y >= 4 || x < 2 || x >= 4;
            EXPECT_EQ(at(dst, x, y), frame ? at(src, x, y) : 0) << x << "," << y;
        }

    std::vector<short> a(12), b(12, 0);
    for (int i = 0; i < 12; ++i) a[size_t(i)] = short(-i);
    // Steps are 8 bytes for rows of 4 shorts. With a frame of 1 in a 4 x 3 picture only samples 5
    // and 6 are inside, and they keep their 0.
    kvlegacy::copyFrame_16s(a.data(), 8, b.data(), 8, 4, 3, 1, 1);
    EXPECT_EQ(b, (std::vector<short>{0, -1, -2, -3, -4, 0, 0, -7, -8, -9, -10, -11}));

    IMG<uchar, 1> plane(5, 4);
    fillRamp(plane);
    setFrame(plane, 255, 1, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool frame = y == 0 || y == 3 || x == 0 || x == 4;
            EXPECT_EQ(at(plane, x, y), frame ? 255 : 10 * y + x);
        }
}

TEST(FrameCopies, BandsWithZeroTopAndBottomCopyOnlyTheSides) {
    IMG<float, 1> src(5, 4), dst(5, 4);
    // The ramp starts at 1 because a source sample of 0 could not be told from an uncopied one.
    fillRamp(src, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) dst.roiRow(y)[x] = 0;
    // Top and bottom 0, left 1, right 2: column 0 and columns 3 and 4 are copied in full height.
    kvlegacy::copyBands_32f(src, dst, 0, 0, 1, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(dst, x, y), (x < 1 || x >= 3) ? at(src, x, y) : 0.0f) << x << "," << y;
}

}  // namespace
