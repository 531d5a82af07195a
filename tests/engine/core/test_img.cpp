/*
 * Exercises the image classes: buffer ownership and alignment, the guard row, movable regions,
 * border operations and scaled arithmetic. Owned byte and float images have one extra row below
 * the last, filled with a guard pattern that is checked on destruction. A damaged guard raises
 * 103, or is traced if another exception is already unwinding. Wrapped buffers and 16-bit images
 * have no such check. Pixels are reached with row() from the buffer's start, while shiftOrigin
 * moves the separate region pointer and shrinks its size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/img.h"
#include "core/trace_log.h"
#include "platform/primitives/test_seams.h"

namespace {

template <typename T>
class OwnedImageTest : public ::testing::Test {};

using AllImages = ::testing::Types<IMG<uchar, 1>, IMG<uchar, 3>, IMG<float, 1>, IMG<float, 3>, IMG<ushort, 1>,
                                   IMG<short, 1>, IMG<short, 3>, GIMG<uchar>, GIMG<float>, GIMG<ushort>, GIMG<short>,
                                   IMG3<uchar>, IMG3<float>, IMG3<short>>;
TYPED_TEST_SUITE(OwnedImageTest, AllImages);

TYPED_TEST(OwnedImageTest, OwnedBufferIsRowAlignedWithRegionOnWholeImage) {
    TypeParam img(13, 7);
    EXPECT_FALSE(img.external);
    EXPECT_TRUE(img.ippAlloc);
    // A new image starts with status 1, so the 0 seen after an arithmetic call shows that the call
    // stored its own status.
    EXPECT_EQ(img.status, 1);
    EXPECT_EQ(img.roi, img.data);
    EXPECT_EQ(img.roiWidth, 13);
    EXPECT_EQ(img.roiHeight, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(img.data) % 32, 0u);
    EXPECT_EQ(img.step % 32, 0);
    using Elem = std::remove_pointer_t<decltype(img.data)>;
    EXPECT_GE(img.step, int(13 * sizeof(Elem)));
}

TYPED_TEST(OwnedImageTest, WrappedImageNeverChecksNorFrees) {
    // The buffer holds exactly four rows of 64 bytes, with no room for a guard row. It must still
    // be filled with 0xAB once the image is gone, so neither constructing nor destroying the
    // wrapper may write to it.
    std::vector<uint8_t> buffer(64 * 4, 0xAB);
    using Elem = std::remove_pointer_t<decltype(TypeParam(1, 1).data)>;
    {
        TypeParam img(4, 4, reinterpret_cast<Elem*>(buffer.data()), 64);
        EXPECT_TRUE(img.external);
        EXPECT_FALSE(img.ippAlloc);
        EXPECT_EQ(img.step, 64);
        EXPECT_EQ(static_cast<void*>(img.data), buffer.data());
    }
    for (uint8_t b : buffer) ASSERT_EQ(b, 0xAB);
}

TEST(ImageGuardRow, OwnedByteImageHasFiveRowsAndGuardBytes) {
    auto* img = new GIMG<uchar>(10, 4);
    // Ten bytes per row are padded up to the 32-byte alignment, so bytes 10 to 31 of each row are
    // padding.
    EXPECT_EQ(img->step, 32);
    // Row 4 is one past the last image row; it exists because owned byte images allocate height +
    // 1 rows.
    const uchar* guard = img->row(4);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(guard[x], IMG_GUARD_BYTE);
    EXPECT_NO_THROW(delete img);
}

struct GuardCase {
    const char* name;
    int offset;     // byte offset into the guard row
    bool detected;  // release raises 103
};

// Any byte of the guard row, past the first `width` bytes and up to the end
// of its step, is an overrun.
TEST(ImageGuardRow, ByteImageChecksTheWholeGuardRow) {
    const GuardCase cases[] = {
        {"first", 0, true}, {"last inside width", 9, true}, {"past width", 10, true}, {"end of row", 31, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* img = new GIMG<uchar>(10, 4);
        ASSERT_EQ(img->step, 32);
        img->row(4)[c.offset] = 0;
        if (c.detected) {
            try {
                // The exception leaves through the destructor. Destructors are noexcept by
                // default, so this one has to be declared as allowed to throw; otherwise the
                // program would terminate here.
                delete img;
                ADD_FAILURE() << "no failure raised";
            } catch (int code) {
                EXPECT_EQ(code, 103);
            }
        } else {
            EXPECT_NO_THROW(delete img);
        }
    }
}

TEST(ImageGuardRow, ThreeChannelByteImageChecksTheWholeGuardRow) {
    // Five pixels take 15 bytes. Offsets 4 and 5 lie around the width in pixels and 14 and 15
    // around the width in bytes, so a check that mixed up the two units would miss some.
    for (int offset : {4, 5, 14, 15}) {
        SCOPED_TRACE(offset);
        auto* img = new IMG3<uchar>(5, 2);
        // Offset 15 lies inside the guard row only if the step is larger than the pixel data.
        ASSERT_GT(img->step, 15);
        img->row(2)[offset] = 1;
        EXPECT_THROW(delete img, int);
    }
    auto* last = new IMG3<uchar>(5, 2);
    last->row(2)[last->step - 1] = 1;
    EXPECT_THROW(delete last, int);
    auto* intact = new IMG3<uchar>(5, 2);
    EXPECT_NO_THROW(delete intact);
}

TEST(ImageGuardRow, FloatImageGuardWords) {
    auto* img = new GIMG<float>(6, 3);
    // The guard is compared as 32-bit patterns rather than as float values.
    const auto* words = reinterpret_cast<const uint32_t*>(img->row(3));
    for (int x = 0; x < img->step / 4; ++x) EXPECT_EQ(words[x], IMG_GUARD_WORD);
    img->row(3)[5] = 0.0f;
    EXPECT_THROW(delete img, int);
    // Past the three pixels' nine words, and the last word of the step.
    auto* three = new IMG3<float>(3, 2);
    ASSERT_GT(three->step, 40);
    three->row(2)[9] = 0.0f;
    EXPECT_THROW(delete three, int);
    auto* end = new IMG3<float>(3, 2);
    // The step is in bytes, so dividing by 4 gives the number of floats and the index of the last
    // one.
    end->row(2)[end->step / 4 - 1] = 0.0f;
    EXPECT_THROW(delete end, int);
}

TEST(ImageGuardRow, SixteenBitImageHasNoGuardRow) {
    auto* img = new GIMG<ushort>(10, 4);
    // Only `height` rows exist: nothing to check, nothing raised.
    EXPECT_NO_THROW(delete img);
}

TEST(ImageGuardRow, BrokenGuardDuringUnwindIsTracedNotThrown) {
    clearTraceLog();
    try {
        GIMG<uchar> img(4, 2);
        img.row(2)[0] = 7;
        // The image is destroyed while 42 is in flight. A second exception leaving its destructor
        // would terminate the program, so the damage goes to the trace log and 42 arrives
        // unchanged.
        throw 42;
    } catch (int code) {
        EXPECT_EQ(code, 42);
    }
    EXPECT_NE(std::strstr(traceLogText(), "guard row"), nullptr);
}

TEST(ImageAllocation, FallsBackToHeapWithStepPlusSixteen) {
    // This switch is global and outlives the test, so it has to be turned off again at the end or
    // later tests would run on the fallback path.
    kvp::setPlaneAllocFailsForTesting(true);
    {
        GIMG<uchar> img(10, 4);  // the kit would report 32
        EXPECT_FALSE(img.ippAlloc);
        EXPECT_EQ(img.step, 48);
        EXPECT_EQ(img.row(4)[9], IMG_GUARD_BYTE);
    }
    {
        IMG3<float> img(3, 2);  // 36 bytes: kit step 64, fallback 80
        EXPECT_EQ(img.step, 80);
    }
    kvp::setPlaneAllocFailsForTesting(false);
}

TEST(ImageAllocation, ImpossibleSizeRaises102) {
    try {
        // One row would take 2^30 * 4 bytes = 4 GiB, and there are 2^20 rows.
        GIMG<float> img(1 << 30, 1 << 20);
        FAIL() << "allocation succeeded";
    } catch (int code) {
        EXPECT_EQ(code, 102);
    }
}

TEST(ImageRegion, ShiftsAccumulateAndResetRestores) {
    GIMG<float> img(10, 10);
    img.shiftOrigin(2, 1);
    img.shiftOrigin(2, 1);
    EXPECT_EQ(img.roiWidth, 6);
    EXPECT_EQ(img.roiHeight, 8);
    // Two shifts by 2,1 add up to 4,2: four floats are 16 bytes, plus two whole rows. The region
    // shrinks by the same amounts, 10 - 4 = 6 and 10 - 2 = 8, so its right and bottom edges stay
    // in place.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(img.roi) - reinterpret_cast<uint8_t*>(img.data), 16 + 2 * img.step);
    img.resetROI();
    EXPECT_EQ(img.roi, img.data);
    EXPECT_EQ(img.roiWidth, 10);
    EXPECT_EQ(img.roiHeight, 10);
}

TEST(ImageRegion, ThreeChannelShiftMovesWholePixels) {
    IMG3<short> img(8, 8);
    img.shiftOrigin(1, 2);
    // One pixel is three shorts, 6 bytes, so the horizontal shift counts pixels and not samples.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(img.roi) - reinterpret_cast<uint8_t*>(img.data), 6 + 2 * img.step);
}

// Each pixel holds 10 * row + column, so 21 is row 2, column 1, and a copied value shows where it
// came from. The caller owns the returned image.
GIMG<uchar>* makeNumbered(int w, int h) {
    auto* img = new GIMG<uchar>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->row(y)[x] = uchar(10 * y + x);
    return img;
}

TEST(ImageBorders, ReplicateBorderCopiesNearestInnerPixels) {
    std::unique_ptr<GIMG<uchar>> img(makeNumbered(4, 4));
    // With a border of one on every side of a 4x4 image, the inner pixels are 11, 12, 21 and 22.
    // Corners take the nearest of them, so 0,0 becomes 11.
    img->replicateBorder(1, 1, 1, 1);
    const uchar expected[4][4] = {{11, 11, 12, 12}, {11, 11, 12, 12}, {21, 21, 22, 22}, {21, 21, 22, 22}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(img->row(y)[x], expected[y][x]) << x << "," << y;
}

TEST(ImageBorders, ZeroCountsSkipTheirStep) {
    std::unique_ptr<GIMG<uchar>> img(makeNumbered(4, 3));
    // The third count is the right border: columns 2 and 3 take the value of column 1, and column
    // 0 keeps its own.
    img->replicateBorder(0, 0, 2, 0);
    EXPECT_EQ(img->row(0)[2], 1);
    EXPECT_EQ(img->row(0)[3], 1);
    EXPECT_EQ(img->row(2)[0], 20);
}

TEST(ImageBorders, CopyFrameCopiesOnlyTheBands) {
    std::unique_ptr<GIMG<uchar>> src(makeNumbered(6, 5));
    GIMG<uchar> dst(6, 5);
    // Clearing the destination first makes an interior pixel copied by mistake visible.
    kvp::set8u(0, dst.data, dst.step, {6, 5});
    src->copyFrameTo(dst, 1, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inFrame = x == 0 || x == 5 || y == 0 || y == 4;
            EXPECT_EQ(dst.row(y)[x], inFrame ? src->row(y)[x] : 0) << x << "," << y;
        }
}

TEST(ImageBorders, FillBorderStripsSets255) {
    GIMG<uchar> img(5, 4);
    kvp::set8u(0, img.data, img.step, {5, 4});
    // The first count is the left strip and the last is the bottom one. Column 0 and rows 2 and 3
    // become 255, while the top and right edges stay as they were.
    img.fillBorderStrips(1, 0, 0, 2);
    EXPECT_EQ(img.row(0)[0], 255);
    EXPECT_EQ(img.row(0)[1], 0);
    EXPECT_EQ(img.row(2)[3], 255);
    EXPECT_EQ(img.row(1)[4], 0);
}

struct ScaledCase {
    const char* op;
    uchar pixel;
    uchar value;
    int scale;
    uchar expected;
};

TEST(ImageForwarding, ScaledOperationsRoundHalfToEvenAndSaturate) {
    // The result is divided by 2 to the power of scale, then rounded and clamped to 0..255. For
    // example, 255 * 255 = 65025, and at scale 8 that is 254.004, which gives 254.
    const ScaledCase cases[] = {
        {"mul", 3, 1, 1, 2},                               // 1.5 -> 2
        {"mul", 5, 1, 1, 2},                               // 2.5 -> 2
        {"mul", 7, 1, 1, 4},                               // 3.5 -> 4
        {"mul", 200, 2, 0, 255},                           // saturates
        {"mul", 255, 255, 8, 254}, {"subc", 10, 3, 1, 4},  // 3.5 -> 4
        {"subc", 10, 5, 1, 2},                             // 2.5 -> 2
        {"subc", 3, 10, 0, 0},                             // saturates at 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.pixel));
        GIMG<uchar> img(3, 2);
        kvp::set8u(c.pixel, img.data, img.step, {3, 2});
        const int st =
            std::string(c.op) == "mul" ? img.imgMulC(c.value, img, c.scale) : img.imgSubC(c.value, img, c.scale);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(img.status, 0);
        EXPECT_EQ(img.row(1)[2], c.expected);
    }
}

TEST(ImageForwarding, SubtractStoresStatusInDestination) {
    GIMG<uchar> a(4, 1), b(4, 1);
    kvp::set8u(9, a.data, a.step, {4, 1});
    kvp::set8u(4, b.data, b.step, {4, 1});
    b.status = 77;
    // The first argument is subtracted from the object and the second receives the result, so a is
    // overwritten in place here.
    a.imgSub(b, a, 1);  // (9 - 4) / 2 = 2.5 -> 2
    EXPECT_EQ(a.row(0)[0], 2);
    EXPECT_EQ(a.status, 0);
}

}  // namespace
