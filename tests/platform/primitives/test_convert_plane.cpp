// The kit's one scaled plane conversion (dst = src * alpha + beta) against
// its definition in double precision, with factors that make the exact
// results land on halves: nearest, halves to even, saturated.
#include <opencv2/core.hpp>

#include "kit_planes.h"
#include "platform/primitives/convert_plane.h"

namespace {

using kittest::nearestSaturated;
using kittest::Plane;

// The factor is a power of two, so the scaled values are exact and the halves are true ties. At
// the top end 65152 gives 254.5 and rounds to 254, while 65408 gives 255.5 and saturates at 255.
TEST(ConvertPlane, WordsScaledToBytesRoundHalvesToEven) {
    // Every 16-bit value divided by 256: 384 -> 1.5 -> 2, 640 -> 2.5 -> 2.
    Plane<uint16_t> words(256, 256, 1);
    words.fill([](int x, int y) { return y * 256 + x; });
    Plane<uint8_t> bytes(256, 256, 3);
    ASSERT_EQ(kvp::detail::convertPlane(words.data(), words.step, CV_16U, bytes.data(), bytes.step, CV_8U, words.roi(),
                                        1, 1.0 / 256.0),
              kvp::kOk);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(bytes.get(x, y), nearestSaturated<uint8_t>((y * 256 + x) / 256.0)) << y * 256 + x;
    // Fixed numbers for two ties, at row 1 and row 2 of column 128, catch an error that the
    // conversion and the helper might share.
    EXPECT_EQ(bytes.get(128, 1), 2);  // 384
    EXPECT_EQ(bytes.get(128, 2), 2);  // 640
    EXPECT_TRUE(bytes.paddingUntouched());
}

TEST(ConvertPlane, ScaleAndOffsetOverEveryByteAndChannelCount) {
    // Factor 0.5 makes every odd byte a tie, and the added 0.25 removes all ties again. 3 and -7
    // run from -7 to 758, past both ends of a byte. -1 and 255 invert the sample, and 0.25 with
    // -0.5 takes 0 to -0.5, a tie below zero.
    const struct {
        double alpha, beta;
    } factors[] = {{1.0, 0.0}, {0.5, 0.0}, {0.5, 0.25}, {3.0, -7.0}, {-1.0, 255.0}, {0.25, -0.5}};
    for (const auto& f : factors)
        for (int channels : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "alpha " << f.alpha << " beta " << f.beta << " channels " << channels);
            // The extra pixel makes up for the integer division: 3 channels give 86 pixels, or 258
            // samples, so each row holds all 256 byte values.
            Plane<uint8_t> src(256 / channels + 1, 3, 1, channels);
            src.fill([&](int i, int y) { return (i + 85 * y) % 256; });
            Plane<uint8_t> dst(src.width, 3, 2, channels);
            // The signed 16-bit output keeps what the byte output clips: with 3 and -7, sample 1
            // becomes -4 here and 0 there.
            Plane<int16_t> wide(src.width, 3, 1, channels);
            ASSERT_EQ(kvp::detail::convertPlane(src.data(), src.step, CV_8U, dst.data(), dst.step, CV_8U, src.roi(),
                                                channels, f.alpha, f.beta),
                      kvp::kOk);
            ASSERT_EQ(kvp::detail::convertPlane(src.data(), src.step, CV_8U, wide.data(), wide.step, CV_16S, src.roi(),
                                                channels, f.alpha, f.beta),
                      kvp::kOk);
            for (int y = 0; y < 3; ++y)
                for (int i = 0; i < src.samples(); ++i) {
                    const double exact = src.get(i, y) * f.alpha + f.beta;
                    ASSERT_EQ(dst.get(i, y), nearestSaturated<uint8_t>(exact)) << exact;
                    ASSERT_EQ(wide.get(i, y), nearestSaturated<int16_t>(exact)) << exact;
                }
            EXPECT_TRUE(dst.paddingUntouched() && wide.paddingUntouched());
        }
}

// Each call breaks one rule: five channels, a step of 3 bytes for 4 samples, a 16-bit step of 9,
// and a null source. The 9 is long enough for the 8 bytes of the row and fails only because it is
// odd.
TEST(ConvertPlane, RefusesBadChannelCountsAndSteps) {
    Plane<uint8_t> a(4, 2, 0), b(4, 2, 0);
    Plane<uint16_t> w(4, 2, 0);
    EXPECT_EQ(kvp::detail::convertPlane(a.data(), a.step, CV_8U, b.data(), b.step, CV_8U, a.roi(), 5), kvp::kErrBadArg);
    EXPECT_EQ(kvp::detail::convertPlane(a.data(), 3, CV_8U, b.data(), b.step, CV_8U, a.roi(), 1), kvp::kErrStep);
    // A 16-bit step that splits a sample.
    EXPECT_EQ(kvp::detail::convertPlane(a.data(), a.step, CV_8U, w.data(), 9, CV_16U, {4, 1}, 1), kvp::kErrStep);
    EXPECT_EQ(kvp::detail::convertPlane(nullptr, a.step, CV_8U, b.data(), b.step, CV_8U, a.roi(), 1), kvp::kErrNullPtr);
}

}  // namespace
