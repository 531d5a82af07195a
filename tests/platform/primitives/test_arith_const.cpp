// In-place arithmetic with a constant on float and 16-bit planes, against
// the plain definitions.
#include "kit_planes.h"
#include "platform/primitives/arith_const.h"

namespace {

using kittest::Plane;

// The expected value is summed in double and rounded to float once, so the test demands the
// correctly rounded single-precision sum, with no tolerance.
TEST(ArithConst, AddsAConstantToEveryFloatOfTheRegion) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        Plane<float> p(shape);
        // The cast to int comes before 1000 is subtracted, which keeps the subtraction signed: a
        // remainder of 0 gives -370 and one of 2000 gives 370.
        p.fill([](int x, int y) { return float(int(kittest::mix(x, y) % 2001) - 1000) * 0.37f; });
        const Plane<float> before = p;
        ASSERT_EQ(kvp::addC32fInPlace(-12.625f, p.data(), p.step, p.roi()), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) ASSERT_EQ(p.get(x, y), float(double(before.get(x, y)) - 12.625));
        EXPECT_TRUE(p.paddingUntouched());
    }
}

// Strictly above the threshold is replaced; the threshold itself stays.
TEST(ArithConst, ThresholdReplacesOnlySamplesAboveIt) {
    // With threshold 0, only sample 0 survives. 32767 sits where a signed 16-bit comparison would
    // turn over, 65534 lets just 65535 be replaced, and with 65535 nothing can lie above, so the
    // plane must come back unchanged.
    const struct { int threshold, value; } cases[] = {{0, 7}, {1000, 0}, {32767, 65535}, {65534, 1}, {65535, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " value " << c.value);
        Plane<uint16_t> p(256, 256, 3);
        // 256 by 256 samples hold each 16-bit value exactly once.
        p.fill([](int x, int y) { return y * 256 + x; });
        ASSERT_EQ(kvp::thresholdGTVal16uInPlace(uint16_t(c.threshold), uint16_t(c.value), p.data(), p.step, p.roi()),
                  kvp::kOk);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int v = y * 256 + x;
                ASSERT_EQ(p.get(x, y), v > c.threshold ? c.value : v) << v;
            }
        EXPECT_TRUE(p.paddingUntouched());
    }
}

// Four floats need 16 bytes, so a step of 12 would make rows overlap.
TEST(ArithConst, RefusesAStepShorterThanTheRow) {
    Plane<float> p(4, 2, 0);
    EXPECT_NE(kvp::addC32fInPlace(1.0f, p.data(), 12, p.roi()), kvp::kOk);
    EXPECT_NE(kvp::addC32fInPlace(1.0f, nullptr, p.step, p.roi()), kvp::kOk);
}

}  // namespace
