// Plane copies and fills keep to their region: every row by its own step,
// the padding and everything past the region untouched.
#include "kit_planes.h"
#include "platform/primitives/copy_set.h"

namespace {

using kittest::Plane;

// The region is given in pixels and the pixel size scales it to bytes: 5 pixels of 3 bytes move 15
// bytes per row. Sizes 3 and 12 are not powers of two, and 12 is the size of a pixel of three
// floats.
TEST(CopySet, CopiesWholePixelsOfEverySize) {
    for (const auto& shape : kittest::shapes())
        for (int pixelBytes : {1, 2, 3, 4, 12}) {
            SCOPED_TRACE(testing::Message() << shape << " pixel bytes " << pixelBytes);
            Plane<uint8_t> src(shape.width, shape.height, shape.pad, pixelBytes),
                dst(shape.width, shape.height, shape.pad + 1, pixelBytes);
            src.fill([](int i, int y) { return kittest::mix(i, y); });
            ASSERT_EQ(kvp::copyPlane(src.data(), src.step, dst.data(), dst.step, src.roi(), pixelBytes), kvp::kOk);
            // The planes are built with one sample per byte of a pixel, so this loop compares
            // every byte copied.
            for (int y = 0; y < shape.height; ++y)
                for (int i = 0; i < src.samples(); ++i) ASSERT_EQ(dst.get(i, y), src.get(i, y));
            EXPECT_TRUE(dst.paddingUntouched());
        }
}

// The copy and both fills share one loop over the region. -2.75 is exact in binary, which allows
// the float fill to be compared for equality.
TEST(CopySet, ByteCopyAndFills) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        Plane<uint8_t> src(shape), dst(shape.width, shape.height, shape.pad + 2), filled(shape);
        Plane<float> floats(shape.width, shape.height, shape.pad + 1);
        src.fill([](int x, int y) { return kittest::mix(x, y); });
        ASSERT_EQ(kvp::copy8u(src.data(), src.step, dst.data(), dst.step, src.roi()), kvp::kOk);
        ASSERT_EQ(kvp::set8u(0x3C, filled.data(), filled.step, filled.roi()), kvp::kOk);
        ASSERT_EQ(kvp::set32f(-2.75f, floats.data(), floats.step, floats.roi()), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                ASSERT_EQ(dst.get(x, y), src.get(x, y));
                ASSERT_EQ(filled.get(x, y), 0x3C);
                ASSERT_EQ(floats.get(x, y), -2.75f);
            }
        // The sample loops stay inside the region, so a write beyond the end of a row can only be
        // noticed here.
        EXPECT_TRUE(dst.paddingUntouched() && filled.paddingUntouched() && floats.paddingUntouched());
    }
}

// A null source, a height of 0 and a null destination must each be refused, without fixing which
// error is returned. The byte is the destination of the first two calls and must keep its 5.
TEST(CopySet, RefusesMissingPlanesAndEmptyRegions) {
    uint8_t b = 5;
    EXPECT_NE(kvp::copy8u(nullptr, 1, &b, 1, {1, 1}), kvp::kOk);
    EXPECT_NE(kvp::set8u(1, &b, 1, {1, 0}), kvp::kOk);
    EXPECT_NE(kvp::set32f(1.0f, nullptr, 4, {1, 1}), kvp::kOk);
    EXPECT_EQ(b, 5);
}

}  // namespace
