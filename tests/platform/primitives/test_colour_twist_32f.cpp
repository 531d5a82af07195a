// The affine 3 x 4 colour transform in place on three float planes, against
// its definition in double precision: every output reads the three inputs
// of its own pixel as they were before the call.
#include <cmath>

#include "kit_planes.h"
#include "platform/primitives/colour_twist_32f.h"

namespace {

using kittest::Plane;

// The danger of working in place is reading an output as an input. For the colour (100, 0.5, -10)
// the second output is -50 + 0.625 - 2.5 + 16 = -35.875; had the first plane already been
// overwritten with 29.0535, the same row would give another result.
TEST(ColourTwist32f, EveryPixelTakesTheAffineMapOfItsOwnColour) {
    // Each row makes one output: three factors for the inputs, then a constant offset.
    const float twist[3][4] = {
        {0.299f, 0.587f, 0.114f, 0.0f}, {-0.5f, 1.25f, 0.25f, 16.0f}, {2.0f, -1.0f, 0.5f, -3.5f}};
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        // Planes of different steps.
        Plane<float> p0(shape), p1(shape.width, shape.height, shape.pad + 1),
            p2(shape.width, shape.height, shape.pad + 4);
        // The three planes reach magnitudes of 255, 1 and 999, so a mix-up between them changes
        // the results clearly.
        p0.fill([](int x, int y) { return float(kittest::mix(x, y, 1) % 256); });
        p1.fill([](int x, int y) { return float(kittest::mix(x, y, 2) % 256) / 255.0f; });
        p2.fill([](int x, int y) { return -float(kittest::mix(x, y, 3) % 1000); });
        const Plane<float> c0 = p0, c1 = p1, c2 = p2;
        float* planes[3] = {p0.data(), p1.data(), p2.data()};
        const int steps[3] = {p0.step, p1.step, p2.step};
        ASSERT_EQ(kvp::colorTwist32fP3InPlace(planes, steps, p0.roi(), twist), kvp::kOk);
        const Plane<float>* out[3] = {&p0, &p1, &p2};
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    const double exact = double(twist[k][0]) * c0.get(x, y) + double(twist[k][1]) * c1.get(x, y) +
                                         double(twist[k][2]) * c2.get(x, y) + double(twist[k][3]);
                    // The tolerance follows the sum of the absolute terms, not the result, since
                    // terms of opposite sign can cancel to almost nothing while their rounding
                    // errors remain. Terms adding up to 400 allow about 0.00016. The tiny constant
                    // keeps the bound above zero when all terms are zero.
                    const double magnitude =
                        std::abs(double(twist[k][0]) * c0.get(x, y)) + std::abs(double(twist[k][1]) * c1.get(x, y)) +
                        std::abs(double(twist[k][2]) * c2.get(x, y)) + std::abs(double(twist[k][3]));
                    // Single precision: a few units in the last place of the
                    // largest term.
                    ASSERT_NEAR(out[k]->get(x, y), exact, 4e-7 * magnitude + 1e-30) << "channel " << k;
                }
        for (const Plane<float>* p : out) EXPECT_TRUE(p->paddingUntouched());
    }
}

// The identity leaves the planes bit for bit.
TEST(ColourTwist32f, IdentityKeepsEveryBit) {
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Plane<float> p0(17, 5, 3), p1(17, 5, 3), p2(17, 5, 3);
    // Values of at most 0.064 in the second plane sit beside values around a million in the third,
    // so any leak between planes would alter bits.
    p0.fill([](int x, int y) { return 0.1f * x - y; });
    p1.fill([](int x, int y) { return 1e-3f * x * y; });
    p2.fill([](int x, int y) { return 1e6f + x; });
    const Plane<float> c0 = p0, c1 = p1, c2 = p2;
    float* planes[3] = {p0.data(), p1.data(), p2.data()};
    const int steps[3] = {p0.step, p1.step, p2.step};
    ASSERT_EQ(kvp::colorTwist32fP3InPlace(planes, steps, p0.roi(), identity), kvp::kOk);
    // Comparing bytes is stricter than comparing floats, which would accept -0 for +0.
    EXPECT_EQ(p0.bytes, c0.bytes);
    EXPECT_EQ(p1.bytes, c1.bytes);
    EXPECT_EQ(p2.bytes, c2.bytes);
}

// The null pointer is the middle one, so looking at the first plane alone does not find it. A step
// of 4 is just enough for one float, which leaves the pointer as the only fault.
TEST(ColourTwist32f, RefusesAMissingPlane) {
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    float f = 2.0f;
    float* planes[3] = {&f, nullptr, &f};
    const int steps[3] = {4, 4, 4};
    EXPECT_EQ(kvp::colorTwist32fP3InPlace(planes, steps, {1, 1}, identity), kvp::kErrNullPtr);
    EXPECT_EQ(f, 2.0f);
}

}  // namespace
