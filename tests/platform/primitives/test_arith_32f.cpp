// The kit's whole-plane float arithmetic and 8-bit/float conversions against
// their plain definitions. One operation in double rounded once to float is
// the correctly rounded float result, so sums, products and quotients match
// exactly; conversions to bytes round to nearest, halves to even, and
// saturate.
#include <cmath>

#include "kit_planes.h"
#include "platform/primitives/arith_32f.h"

namespace {

using kittest::Plane;

// The magnitude is a whole number from 1 to 9973 times a power of two from 2^-6 to 2^2, thus
// 0.015625 to 39892; the + 1 is what rules out zero. The whole number has at most 14 bits, so the
// sample is exact in float, while a product of two can take 27 bits, exact in double but rounded
// in float.
float sample(int x, int y, uint32_t seed) {
    const uint32_t m = kittest::mix(x, y, seed);
    // Signed values over several binades, none zero (they divide).
    return (m & 1 ? -1.0f : 1.0f) * std::ldexp(float((m >> 8) % 9973 + 1), int((m >> 4) % 9) - 6);
}

TEST(Arith32f, PlaneOperationsMatchDoublePrecisionRoundedOnce) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        // src gets one more padding sample, so its step differs from that of the planes changed in
        // place.
        Plane<float> src(shape.width, shape.height, shape.pad + 1), sum(shape), product(shape), quotient(shape),
            scaledPlane(shape);
        src.fill([](int x, int y) { return sample(x, y, 1); });
        // All four planes start from the same seed and so hold the same values, which lets the
        // single copy taken below serve as the left operand of every check.
        for (Plane<float>* p : {&sum, &product, &quotient, &scaledPlane})
            p->fill([](int x, int y) { return sample(x, y, 2); });
        const Plane<float> before = sum;
        ASSERT_EQ(kvp::add32fInPlace(src.data(), src.step, sum.data(), sum.step, sum.roi()), kvp::kOk);
        ASSERT_EQ(kvp::mul32fInPlace(src.data(), src.step, product.data(), product.step, product.roi()), kvp::kOk);
        ASSERT_EQ(kvp::div32fInPlace(src.data(), src.step, quotient.data(), quotient.step, quotient.roi()), kvp::kOk);
        // A constant that float cannot hold exactly. The expected value therefore widens the float
        // -0.3f, the number the kernel receives; the double -0.3 is a different number and could
        // round to another result.
        ASSERT_EQ(kvp::mulC32fInPlace(-0.3f, scaledPlane.data(), scaledPlane.step, scaledPlane.roi()), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                const double a = before.get(x, y), b = src.get(x, y);
                ASSERT_EQ(sum.get(x, y), float(a + b));
                ASSERT_EQ(product.get(x, y), float(a * b));
                // The plane changed in place is the dividend and src the divisor.
                ASSERT_EQ(quotient.get(x, y), float(a / b));
                ASSERT_EQ(scaledPlane.get(x, y), float(a * double(-0.3f)));
            }
        for (const Plane<float>* p : {&sum, &product, &quotient, &scaledPlane}) EXPECT_TRUE(p->paddingUntouched());
    }
}

TEST(Arith32f, ProductOfBytesAddsToThePlane) {
    // Every pair of bytes, each product added to a fractional start value.
    Plane<uint8_t> a(256, 256, 3), b(256, 256, 1);
    a.fill([](int x, int) { return x; });
    b.fill([](int, int y) { return y; });
    Plane<float> p(256, 256, 2);
    // Start values from 0 to about 0.6, mostly not exact in binary, so that adding a large product
    // has to round.
    p.fill([](int x, int y) { return 0.1f * float((x + y) % 7); });
    const Plane<float> before = p;
    ASSERT_EQ(kvp::addProduct8u32f(a.data(), a.step, b.data(), b.step, p.data(), p.step, p.roi()), kvp::kOk);
    // A product is at most 255 * 255 = 65025, exact in float, so a kernel may multiply and add
    // separately or fused and still round just once. The sum in double is exact here, and the cast
    // does that one rounding.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(p.get(x, y), float(double(before.get(x, y)) + double(x) * y));
    EXPECT_TRUE(p.paddingUntouched());
}

TEST(Arith32f, BytesToFloatsAndBackRoundHalvesToEvenAndSaturate) {
    Plane<uint8_t> bytes(256, 1, 3);
    bytes.fill([](int x, int) { return x; });
    Plane<float> floats(256, 1, 1);
    ASSERT_EQ(kvp::convert8u32f(bytes.data(), bytes.step, floats.data(), floats.step, floats.roi()), kvp::kOk);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(floats.get(x, 0), float(x));
    EXPECT_TRUE(floats.paddingUntouched());

    // Values on and just beside the halves: 2.5 goes to 2 but 2.5001 to 3, 254.5 to 254 but 254.51
    // to 255. 255.5 rounds to 256 and then saturates, and the ends lie far outside a byte. The
    // checks by index at the end of the test depend on this order.
    const float in[] = {-1000.0f, -1.0f,  -0.5f,  -0.49f,  0.0f,   0.5f,   1.5f,   2.5f,   2.5001f, 3.49f,
                        127.5f,   128.5f, 254.5f, 254.51f, 255.0f, 255.4f, 255.5f, 256.0f, 1e9f};
    const int n = int(sizeof(in) / sizeof(in[0]));
    Plane<float> src(n, 1, 2);
    src.fill([&](int x, int) { return in[x]; });
    Plane<uint8_t> out(n, 1, 3);
    ASSERT_EQ(kvp::convert32f8u(src.data(), src.step, out.data(), out.step, out.roi()), kvp::kOk);
    for (int x = 0; x < n; ++x) EXPECT_EQ(out.get(x, 0), kittest::nearestSaturated<uint8_t>(in[x])) << in[x];
    // The worked halves themselves.
    EXPECT_EQ(out.get(5, 0), 0);     // 0.5
    EXPECT_EQ(out.get(6, 0), 2);     // 1.5
    EXPECT_EQ(out.get(7, 0), 2);     // 2.5
    EXPECT_EQ(out.get(11, 0), 128);  // 128.5
    EXPECT_EQ(out.get(12, 0), 254);  // 254.5
    EXPECT_TRUE(out.paddingUntouched());
}

TEST(Arith32f, RefusesMissingPlanes) {
    float f = 1.0f;
    // Just the failure is required, not a particular error code.
    EXPECT_NE(kvp::add32fInPlace(nullptr, 4, &f, 4, {1, 1}), kvp::kOk);
    EXPECT_NE(kvp::mulC32fInPlace(2.0f, nullptr, 4, {1, 1}), kvp::kOk);
    EXPECT_NE(kvp::convert8u32f(nullptr, 1, &f, 4, {1, 1}), kvp::kOk);
    // f was the destination of two refused calls, so its old value shows that neither wrote before
    // refusing.
    EXPECT_EQ(f, 1.0f);
}

}  // namespace
