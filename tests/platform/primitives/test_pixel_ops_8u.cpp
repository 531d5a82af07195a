// Whole-plane 8-bit operations against their plain definitions over every
// pair of bytes where they take two operands.
#include <cstdlib>

#include "kit_planes.h"
#include "platform/primitives/pixel_ops_8u.h"

namespace {

using kittest::Plane;

// Every row holds the bytes 0 to 255 and rows() holds them down the columns, so pixel (x, y) of
// the two planes together is the operand pair (x, y) and one pass covers all 65536 pairs.
Plane<uint8_t> columns(int pad) {
    Plane<uint8_t> p(256, 256, pad);
    p.fill([](int x, int) { return x; });
    return p;
}

Plane<uint8_t> rows(int pad) {
    Plane<uint8_t> p(256, 256, pad);
    p.fill([](int, int y) { return y; });
    return p;
}

TEST(PixelOps8u, AbsoluteDifferenceAndScaledSumOfEveryPair) {
    const Plane<uint8_t> a = columns(1), b = rows(3);
    Plane<uint8_t> diff(256, 256, 2);
    ASSERT_EQ(kvp::absDiff8u(a.data(), a.step, b.data(), b.step, diff.data(), diff.step, diff.roi()), kvp::kOk);
    // The reference subtracts as int, so the pair (3, 250) expects 247 whichever operand is
    // larger; a byte subtraction would wrap to 9.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(diff.get(x, y), std::abs(x - y));
    EXPECT_TRUE(diff.paddingUntouched());
    for (int scale : {0, 1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        // The plane is both second operand and destination, so it is built afresh for each scale.
        // Reusing it would add the rows to the previous result instead of to x.
        Plane<uint8_t> sum = columns(5);
        ASSERT_EQ(kvp::add8uInPlace(b.data(), b.step, sum.data(), sum.step, sum.roi(), scale), kvp::kOk);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(sum.get(x, y), kittest::nearestSaturated<uint8_t>(kittest::scaled(x + y, scale)))
                    << x << "+" << y;
        EXPECT_TRUE(sum.paddingUntouched());
    }
}

TEST(PixelOps8u, TableLookupsAndMaskOfEveryByte) {
    uint8_t table[256];
    // Since 7 has no common factor with 256, the table is a permutation of the bytes: 0 gives 255,
    // 1 gives 248, 37 gives 252. No two inputs share an output, so a lookup at a wrong index
    // shows.
    for (int v = 0; v < 256; ++v) table[v] = uint8_t(255 - (v * 7) % 256);
    const Plane<uint8_t> src = columns(1);
    Plane<uint8_t> inPlace = columns(3), out(256, 256, 2), masked = columns(4);
    ASSERT_EQ(kvp::lut8uInPlace(table, inPlace.data(), inPlace.step, inPlace.roi()), kvp::kOk);
    ASSERT_EQ(kvp::lut8u(src.data(), src.step, out.data(), out.step, table, out.roi()), kvp::kOk);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(inPlace.get(x, y), table[x]);
            ASSERT_EQ(out.get(x, y), table[x]);
        }
    for (int value : {0x00, 0x0F, 0xA5, 0xFF}) {
        Plane<uint8_t> p = columns(3);
        ASSERT_EQ(kvp::andC8uInPlace(uint8_t(value), p.data(), p.step, p.roi()), kvp::kOk);
        // The rows of p are alike and x runs over every byte value, so a single row tests the mask
        // on all of them.
        for (int x = 0; x < 256; ++x) ASSERT_EQ(p.get(x, 7), x & value);
        EXPECT_TRUE(p.paddingUntouched());
    }
    EXPECT_TRUE(inPlace.paddingUntouched() && out.paddingUntouched() && masked.paddingUntouched());
}

TEST(PixelOps8u, MaskedCopyAndChannelOfFourOverEveryShape) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        Plane<uint8_t> src(shape), mask(shape.width, shape.height, shape.pad + 1),
            dst(shape.width, shape.height, shape.pad + 2);
        src.fill([](int x, int y) { return kittest::mix(x, y); });
        // About a third of the mask is zero. The rest lies in 1 to 255, so the copy must treat any
        // non-zero byte as set, not just 255.
        mask.fill([](int x, int y) { return kittest::mix(x, y, 4) % 3 == 0 ? 0 : kittest::mix(x, y, 5) % 255 + 1; });
        dst.fill([](int x, int y) { return kittest::mix(x, y, 6); });
        // The snapshot is taken before the call because pixels under a zero mask must keep what
        // dst held, and dst is overwritten in place.
        const Plane<uint8_t> before = dst;
        ASSERT_EQ(kvp::copy8uMasked(src.data(), src.step, dst.data(), dst.step, mask.data(), mask.step, src.roi()),
                  kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                ASSERT_EQ(dst.get(x, y), mask.get(x, y) ? src.get(x, y) : before.get(x, y));
        EXPECT_TRUE(dst.paddingUntouched());

        // Four interleaved channels: get() and fill() count bytes across, not pixels, so channel 1
        // of pixel 2 is at 4 * 2 + 1 = 9.
        Plane<uint8_t> quad(shape.width, shape.height, shape.pad, 4);
        quad.fill([](int i, int y) { return kittest::mix(i, y, 7); });
        for (int channel = 0; channel < 4; ++channel) {
            Plane<uint8_t> one(shape.width, shape.height, shape.pad + 3);
            ASSERT_EQ(kvp::copyChannelC4C1(quad.data(), quad.step, channel, one.data(), one.step, one.roi()), kvp::kOk);
            for (int y = 0; y < shape.height; ++y)
                for (int x = 0; x < shape.width; ++x) ASSERT_EQ(one.get(x, y), quad.get(4 * x + channel, y));
            EXPECT_TRUE(one.paddingUntouched());
        }
    }
}

// 100 + 101 = 201 over 2 is 100.5 -> 100; 101 + 102 = 203 -> 101.5 -> 102.
TEST(PixelOps8u, WorkedHalvesOfTheScaledSum) {
    // Both sums end in an exact half and go to the even neighbour. Rounding halves up would give
    // 101 for the first pixel, and truncating would give 101 for the second.
    Plane<uint8_t> a(2, 1, 0), p(2, 1, 0);
    a.set(0, 0, 100), a.set(1, 0, 101);
    p.set(0, 0, 101), p.set(1, 0, 102);
    kvp::add8uInPlace(a.data(), a.step, p.data(), p.step, p.roi(), 1);
    EXPECT_EQ(p.get(0, 0), 100);
    EXPECT_EQ(p.get(1, 0), 102);
}

}  // namespace
