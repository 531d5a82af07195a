// Sample-width conversions between 8-bit and 16-bit planes over every
// sample value: widening keeps the value, narrowing saturates at 255.
#include <algorithm>

#include "kit_planes.h"
#include "platform/primitives/convert_depth.h"

namespace {

using kittest::Plane;

// Keeping only the low byte would turn 256 into 0, and reading words as signed would turn 32768
// into 0; both must give 255. The plane holds each 16-bit value once, so neither mistake can hide.
TEST(ConvertDepth, EveryWordNarrowsWithSaturation) {
    Plane<uint16_t> words(256, 256, 3);
    words.fill([](int x, int y) { return y * 256 + x; });
    Plane<uint8_t> bytes(256, 256, 5);
    ASSERT_EQ(kvp::convert16u8u(words.data(), words.step, bytes.data(), bytes.step, words.roi()), kvp::kOk);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(bytes.get(x, y), std::min(y * 256 + x, 255));
    EXPECT_TRUE(bytes.paddingUntouched());
}

// Values that came from bytes never exceed 255, so narrowing does not saturate here and the round
// trip must restore every sample. The three planes are padded differently, which makes each call
// follow two separate steps.
TEST(ConvertDepth, EveryShapeWidensAndNarrowsBack) {
    for (const auto& shape : kittest::shapes()) {
        SCOPED_TRACE(testing::Message() << shape);
        Plane<uint8_t> bytes(shape), back(shape.width, shape.height, shape.pad + 2);
        bytes.fill([](int x, int y) { return kittest::mix(x, y); });
        Plane<uint16_t> words(shape.width, shape.height, shape.pad + 1);
        ASSERT_EQ(kvp::convert8u16u(bytes.data(), bytes.step, words.data(), words.step, bytes.roi()), kvp::kOk);
        ASSERT_EQ(kvp::convert16u8u(words.data(), words.step, back.data(), back.step, bytes.roi()), kvp::kOk);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                ASSERT_EQ(words.get(x, y), bytes.get(x, y));
                ASSERT_EQ(back.get(x, y), bytes.get(x, y));
            }
        EXPECT_TRUE(words.paddingUntouched() && back.paddingUntouched());
    }
}

}  // namespace
