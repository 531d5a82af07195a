// The kit's scaled 16-bit arithmetic with a constant against its plain
// definition: (p +- value) * 2^-scale, nearest with halves to even,
// saturated to 0..65535; a negative scale multiplies.
#include "kit_planes.h"
#include "platform/primitives/arith_16u.h"

namespace {

using kittest::nearestSaturated;
using kittest::Plane;
using kittest::scaled;

// Every 16-bit sample, 256 to a row.
Plane<uint16_t> everySample(int pad) {
    // The test that adds and subtracts passes pads 1, 3 and 5, which gives sum, src and diff steps
    // of 514, 518 and 522 bytes, so a kernel that walked one plane by another's step would be
    // caught.
    Plane<uint16_t> p(256, 256, pad);
    p.fill([](int x, int y) { return y * 256 + x; });
    return p;
}

TEST(Arith16u, AddAndSubtractAConstantOverEverySample) {
    for (int scale : {-1, 0, 1, 2, 15, 16}) {
        for (int value : {0, 1, 3, 32767, 32768, 65535}) {
            SCOPED_TRACE(testing::Message() << "value " << value << " scale " << scale);
            // Built anew for each value and scale, because the addition overwrites its operand.
            Plane<uint16_t> sum = everySample(1);
            const Plane<uint16_t> src = everySample(3);
            Plane<uint16_t> diff(256, 256, 5);
            ASSERT_EQ(kvp::addC16uInPlace(uint16_t(value), sum.data(), sum.step, sum.roi(), scale), kvp::kOk);
            ASSERT_EQ(kvp::subC16u(src.data(), src.step, uint16_t(value), diff.data(), diff.step, diff.roi(), scale),
                      kvp::kOk);
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) {
                    // The operand is worked out again from its position, since sum no longer holds
                    // it. As a double it may leave the 16-bit range before scaling: 0 - 65535
                    // stays -65535 and saturates to 0, and (65535 + 65535) / 2^16 = 1.99997 gives
                    // 2.
                    const double v = y * 256 + x;
                    ASSERT_EQ(sum.get(x, y), nearestSaturated<uint16_t>(scaled(v + value, scale))) << v;
                    ASSERT_EQ(diff.get(x, y), nearestSaturated<uint16_t>(scaled(v - value, scale))) << v;
                }
            EXPECT_TRUE(sum.paddingUntouched() && diff.paddingUntouched());
        }
    }
}

// Worked halves: (5 + 0) / 2 = 2.5 -> 2, (7 + 0) / 2 = 3.5 -> 4,
// (65535 + 1) / 2 = 32768, 65535 * 2 saturates, 0 - 1 saturates at 0.
TEST(Arith16u, WorkedHalvesAndSaturation) {
    auto add = [](int p, int value, int scale) {
        Plane<uint16_t> plane(1, 1, 0);
        plane.set(0, 0, uint16_t(p));
        kvp::addC16uInPlace(uint16_t(value), plane.data(), plane.step, plane.roi(), scale);
        return int(plane.get(0, 0));
    };
    EXPECT_EQ(add(5, 0, 1), 2);
    EXPECT_EQ(add(7, 0, 1), 4);
    // The sum 65536 needs a 17th bit until it is halved; wrapped to 16 bits it would give 0.
    EXPECT_EQ(add(65535, 1, 1), 32768);
    EXPECT_EQ(add(65535, 0, -1), 65535);
    // 70000 saturates, where a wrapped sum would be 4464.
    EXPECT_EQ(add(40000, 30000, 0), 65535);
    Plane<uint16_t> src(1, 1, 0), dst(1, 1, 0);
    src.set(0, 0, 0);
    // dst starts as guard bytes, 0xA5A5, so the 0 read back must have been written by the call.
    kvp::subC16u(src.data(), src.step, 1, dst.data(), dst.step, dst.roi(), 0);
    EXPECT_EQ(dst.get(0, 0), 0);
}

TEST(Arith16u, EveryShapeKeepsToItsRegion) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        // One more padding sample than src keeps the two steps apart, and leaves dst a guarded
        // sample even where the shape's pad is 0.
        Plane<uint16_t> src(shape), dst(shape.width, shape.height, shape.pad + 1);
        src.fill([](int x, int y) { return kittest::mix(x, y) & 0xFFFF; });
        // Samples below 1000 saturate at 0; above it halves occur, as 1004 gives 4 / 8 = 0.5 -> 0
        // and 1012 gives 12 / 8 = 1.5 -> 2.
        ASSERT_EQ(kvp::subC16u(src.data(), src.step, 1000, dst.data(), dst.step, dst.roi(), 3), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                ASSERT_EQ(dst.get(x, y), nearestSaturated<uint16_t>(scaled(double(src.get(x, y)) - 1000, 3)));
        EXPECT_TRUE(dst.paddingUntouched());
    }
}

}  // namespace
