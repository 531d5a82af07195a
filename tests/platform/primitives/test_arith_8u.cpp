// The kit's scaled 8-bit arithmetic against its plain definition: the exact
// result times 2^-scale, nearest with halves to even, saturated to 0..255.
#include <functional>

#include "kit_planes.h"
#include "platform/primitives/arith_8u.h"

namespace {

using kittest::nearestSaturated;
using kittest::Plane;
using kittest::scaled;

// The largest product, 255 * 255 = 65025, decides the upper scales: at 7 it gives 508 and
// saturates, at 8 it gives 254.004 and just fits, and at 9 it gives 127.002.
const int kScales[] = {0, 1, 2, 3, 7, 8, 9};

// Takes the exact result as a double, so that a negative difference or a product above 255 reaches
// the rounding unwrapped: 3 - 5 at scale 0 is -2 and saturates to 0.
double reference(double exact, int scale) { return nearestSaturated<uint8_t>(scaled(exact, scale)); }

// Every pair of bytes: the first operand is the column, the second the row.
struct AllPairs : Plane<uint8_t> {
    // Adds no fields to Plane, so copying an AllPairs into a plain Plane loses nothing and keeps
    // the samples, the guard bytes and the 259-byte step.
    AllPairs(bool second) : Plane<uint8_t>(256, 256, 3) {
        fill([second](int x, int y) { return second ? y : x; });
    }
};

TEST(Arith8u, ConstantOperationsOverEveryByteAndScale) {
    struct Case {
        const char* name;
        // The kernels take the constant before the plane, while exact takes the sample first; for
        // subC the order matters, as the result is sample minus constant.
        std::function<kvp::Status(uint8_t, uint8_t*, int, kvp::Size, int)> op;
        std::function<double(double, double)> exact;
    };
    const Case cases[] = {
        {"mulC", kvp::mulC8uInPlace, [](double p, double v) { return p * v; }},
        {"subC", kvp::subC8uInPlace, [](double p, double v) { return p - v; }},
        {"addC", kvp::addC8uInPlace, [](double p, double v) { return p + v; }},
    };
    for (const Case& c : cases)
        for (int scale : kScales)
            for (int value : {0, 1, 2, 3, 127, 128, 200, 255}) {
                SCOPED_TRACE(testing::Message() << c.name << " value " << value << " scale " << scale);
                // Each combination needs a fresh row, because the operation replaces the bytes it
                // reads.
                Plane<uint8_t> p(256, 1, 1);
                p.fill([](int x, int) { return x; });
                ASSERT_EQ(c.op(uint8_t(value), p.data(), p.step, p.roi(), scale), kvp::kOk);
                // With subC, value 200 and scale 1, byte 205 gives 5 / 2 = 2.5 -> 2, byte 207
                // gives 3.5 -> 4, and bytes up to 200 give 0.
                for (int x = 0; x < 256; ++x)
                    ASSERT_EQ(p.get(x, 0), reference(c.exact(x, value), scale)) << "byte " << x;
                EXPECT_TRUE(p.paddingUntouched());
            }
}

TEST(Arith8u, PlaneOperationsOverEveryPairAndScale) {
    for (int scale : kScales) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const AllPairs first(false), second(true);
        // dst = dst - src and dst = dst * src: dst holds the first operand.
        Plane<uint8_t> diff = first, product = first, out(256, 256, 5);
        // The plane passed first is subtracted from the one changed in place, so the result is
        // column minus row, the same as sub8u gives with first before second.
        ASSERT_EQ(kvp::sub8uInPlace(second.data(), second.step, diff.data(), diff.step, diff.roi(), scale), kvp::kOk);
        ASSERT_EQ(kvp::mul8uInPlace(second.data(), second.step, product.data(), product.step, product.roi(), scale),
                  kvp::kOk);
        ASSERT_EQ(
            kvp::sub8u(first.data(), first.step, second.data(), second.step, out.data(), out.step, out.roi(), scale),
            kvp::kOk);
        // first and second hold exactly x and y at this position, so the operands come from the
        // loop counters and not from the planes.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                ASSERT_EQ(diff.get(x, y), reference(x - y, scale)) << x << " - " << y;
                ASSERT_EQ(product.get(x, y), reference(double(x) * y, scale)) << x << " * " << y;
                ASSERT_EQ(out.get(x, y), reference(x - y, scale)) << x << " - " << y;
            }
        EXPECT_TRUE(diff.paddingUntouched() && product.paddingUntouched() && out.paddingUntouched());
    }
}

// Halves land on the even neighbour: 3 * 1 / 2 = 1.5 -> 2, 5 / 2 = 2.5 -> 2,
// 255 * 255 / 256 = 254.00390625 -> 254, 255 * 3 / 2 = 382.5 -> 255.
TEST(Arith8u, WorkedHalvesAndSaturation) {
    auto mulC = [](uint8_t p, uint8_t v, int scale) {
        Plane<uint8_t> plane(1, 1, 0);
        plane.set(0, 0, p);
        kvp::mulC8uInPlace(v, plane.data(), plane.step, plane.roi(), scale);
        return int(plane.get(0, 0));
    };
    EXPECT_EQ(mulC(3, 1, 1), 2);
    EXPECT_EQ(mulC(5, 1, 1), 2);
    // 3.5 -> 4 beside the 2.5 -> 2 above tells halves to even from rounding every half down.
    EXPECT_EQ(mulC(7, 1, 1), 4);
    // 0.5 -> 0, where rounding halves up would give 1.
    EXPECT_EQ(mulC(1, 1, 1), 0);
    EXPECT_EQ(mulC(255, 255, 8), 254);
    EXPECT_EQ(mulC(255, 3, 1), 255);
}

// Every shape of the table: the region only, rows by their own steps.
TEST(Arith8u, EveryShapeKeepsToItsRegion) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        // Three different steps: for the shape 17x5+3 they are 20, 22 and 21 bytes, so rows after
        // the first match only if each plane is walked by its own step.
        Plane<uint8_t> a(shape), b(shape.width, shape.height, shape.pad + 2),
            dst(shape.width, shape.height, shape.pad + 1);
        a.fill([](int x, int y) { return kittest::mix(x, y) & 0xFF; });
        // Another seed than a's, since equal planes would make every difference 0.
        b.fill([](int x, int y) { return kittest::mix(x, y, 2) & 0xFF; });
        ASSERT_EQ(kvp::sub8u(a.data(), a.step, b.data(), b.step, dst.data(), dst.step, dst.roi(), 1), kvp::kOk);
        // The copy is multiplied in place and a stays as it was, to serve as the left operand in
        // the checks of both results.
        Plane<uint8_t> product = a;
        ASSERT_EQ(kvp::mul8uInPlace(b.data(), b.step, product.data(), product.step, product.roi(), 4), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                ASSERT_EQ(dst.get(x, y), reference(double(a.get(x, y)) - b.get(x, y), 1));
                // At scale 4, 20 * 6 = 120 gives 7.5 -> 8, and products from 4080 upwards give
                // 255.
                ASSERT_EQ(product.get(x, y), reference(double(a.get(x, y)) * b.get(x, y), 4));
            }
        EXPECT_TRUE(dst.paddingUntouched() && product.paddingUntouched());
    }
}

// Each call spoils one argument and leaves the others usable, so the error code expected can come
// from that argument alone.
TEST(Arith8u, RefusesMissingPlanesEmptyRegionsAndBackwardSteps) {
    uint8_t byte = 7;
    EXPECT_EQ(kvp::addC8uInPlace(1, nullptr, 1, {1, 1}, 0), kvp::kErrNullPtr);
    EXPECT_EQ(kvp::addC8uInPlace(1, &byte, 1, {0, 1}, 0), kvp::kErrSize);
    // A step of 0 cannot hold the row's single byte.
    EXPECT_EQ(kvp::addC8uInPlace(1, &byte, 0, {1, 1}, 0), kvp::kErrStep);
    EXPECT_EQ(kvp::sub8u(&byte, 1, nullptr, 1, &byte, 1, {1, 1}, 0), kvp::kErrNullPtr);
    // byte is the destination in every call that has one, so a refused call must not have written
    // to it.
    EXPECT_EQ(byte, 7);
}

}  // namespace
