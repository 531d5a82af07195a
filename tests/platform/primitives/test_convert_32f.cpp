// Conversions between 8-bit or 16-bit samples and floats, 1 to 4
// interleaved channels: widening is exact, narrowing rounds to nearest with
// halves to even and saturates to the sample range.
#include <cmath>
#include <vector>

#include "kit_planes.h"
#include "platform/primitives/convert_32f.h"

namespace {

using kittest::nearestSaturated;
using kittest::Plane;

// Every 8-bit and 16-bit integer fits in the 24-bit significand of a float, so the widened values
// are compared for equality without a tolerance.
TEST(Convert32f, SamplesWidenToFloatsExactly) {
    for (const auto& shape : kittest::shapes())
        for (int channels : {1, 3, 4}) {
            SCOPED_TRACE(testing::Message() << shape << " channels " << channels);
            Plane<uint8_t> bytes(shape.width, shape.height, shape.pad, channels);
            Plane<uint16_t> words(shape.width, shape.height, shape.pad + 1, channels);
            bytes.fill([](int i, int y) { return kittest::mix(i, y); });
            words.fill([](int i, int y) { return kittest::mix(i, y, 3); });
            Plane<float> fromBytes(shape.width, shape.height, shape.pad + 2, channels),
                fromWords(shape.width, shape.height, shape.pad, channels);
            ASSERT_EQ(
                kvp::convert8u32fCn(bytes.data(), bytes.step, fromBytes.data(), fromBytes.step, bytes.roi(), channels),
                kvp::kOk);
            ASSERT_EQ(
                kvp::convert16u32fCn(words.data(), words.step, fromWords.data(), fromWords.step, words.roi(), channels),
                kvp::kOk);
            // The region counts pixels, but the comparison runs over samples, that is width times
            // channels per row.
            for (int y = 0; y < shape.height; ++y)
                for (int i = 0; i < bytes.samples(); ++i) {
                    ASSERT_EQ(fromBytes.get(i, y), float(bytes.get(i, y)));
                    ASSERT_EQ(fromWords.get(i, y), float(words.get(i, y)));
                }
            EXPECT_TRUE(fromBytes.paddingUntouched() && fromWords.paddingUntouched());
        }
}

// Halves, values just off them, both saturation edges and far outside.
std::vector<float> edgeValues() {
    // Pairs such as 255.49 and 255.5 lie on either side of a rounding step, and 32767.5 and
    // 32768.5 lie around the limit of signed 16-bit values.
    std::vector<float> v = {-1e9f,   -70000.0f, -1.0f,    -0.5f,    -0.4999f, 0.0f,      0.5f,     0.5001f,  1.5f,
                            2.5f,    3.5f,      127.5f,   128.5f,   254.5f,   255.0f,    255.49f,  255.5f,   256.0f,
                            1000.5f, 32767.5f,  32768.5f, 65534.5f, 65535.0f, 65535.49f, 65535.5f, 65536.0f, 1e9f};
    // Quarter steps from 0 to 74.75 add every half up to 74.5, with even and odd integers below
    // them in turn.
    for (int k = 0; k < 300; ++k) v.push_back(float(k) * 0.25f);
    return v;
}

TEST(Convert32f, FloatsNarrowToNearestWithHalvesToEvenAndSaturate) {
    const std::vector<float> values = edgeValues();
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "channels " << channels);
        // Rounding up gives the row room for the whole list: 327 values in 4 channels need 82
        // pixels, or 328 samples. Rounding down would drop the last values.
        const int width = int(values.size() + channels - 1) / channels;
        Plane<float> src(width, 2, 1, channels);
        // The second row starts 7 values further on, which puts each value in a different column,
        // and the index wraps at the end of the list.
        src.fill([&](int i, int y) { return values[size_t(i + y * 7) % values.size()]; });
        Plane<uint8_t> bytes(width, 2, 3, channels);
        Plane<uint16_t> words(width, 2, 1, channels);
        ASSERT_EQ(kvp::convert32f8uCn(src.data(), src.step, bytes.data(), bytes.step, src.roi(), channels), kvp::kOk);
        ASSERT_EQ(kvp::convert32f16uCn(src.data(), src.step, words.data(), words.step, src.roi(), channels), kvp::kOk);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < src.samples(); ++i) {
                const float v = src.get(i, y);
                // The same float is checked against both ranges: 1000.5 saturates to 255 as a byte
                // but rounds to 1000 as a word.
                ASSERT_EQ(bytes.get(i, y), nearestSaturated<uint8_t>(v)) << v;
                ASSERT_EQ(words.get(i, y), nearestSaturated<uint16_t>(v)) << v;
            }
        EXPECT_TRUE(bytes.paddingUntouched() && words.paddingUntouched());
    }
}

// The expected numbers are written out by hand, so this test does not depend on the rounding
// helper used above.
TEST(Convert32f, WorkedHalves) {
    const float in[] = {0.5f, 1.5f, 2.5f, 254.5f, 255.5f, 65534.5f};
    Plane<float> src(6, 1, 0);
    src.fill([&](int i, int) { return in[i]; });
    Plane<uint8_t> bytes(6, 1, 0);
    Plane<uint16_t> words(6, 1, 0);
    kvp::convert32f8uCn(src.data(), src.step, bytes.data(), bytes.step, src.roi(), 1);
    kvp::convert32f16uCn(src.data(), src.step, words.data(), words.step, src.roi(), 1);
    // 0.5 goes down to 0 and 1.5 up to 2, because both round to the even neighbour. 255.5 rounds
    // to 256, which a word can hold and a byte must cap at 255.
    const int expectBytes[] = {0, 2, 2, 254, 255, 255};
    const int expectWords[] = {0, 2, 2, 254, 256, 65534};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bytes.get(i, 0), expectBytes[i]) << in[i];
        EXPECT_EQ(words.get(i, 0), expectWords[i]) << in[i];
    }
}

}  // namespace
