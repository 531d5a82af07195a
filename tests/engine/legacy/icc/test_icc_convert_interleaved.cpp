/*
 * Checks the in-place conversion of interleaved RGB rows from one ICC profile to another. Each
 * test builds profiles in memory, fills rows that may carry padding, converts them and compares
 * the result with a saved copy or with a direct Little CMS transform. The return value is 1 for
 * success or nothing to do and 0 for a refusal, and a refusal must leave the pixels as they were.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdint>
#include <vector>

#include "legacy/icc/icc_convert_interleaved.h"
#include "support/icc_profile_bytes.h"

using kvlegacy::iccConvert;

namespace {

std::vector<unsigned char> wideGamutProfile() {
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    return kvtest::rgbProfileBytes(primaries, 2.2);
}

std::vector<unsigned char> srgbBytes() { return kvtest::profileBytes(cmsCreate_sRGBProfile()); }

// Little CMS on one pixel, the reference for the row conversion.
std::vector<uint8_t> referenceRgb8(const std::vector<unsigned char>& src, const std::vector<unsigned char>& dst,
                                   std::vector<uint8_t> pixels) {
    cmsHPROFILE s = cmsOpenProfileFromMem(src.data(), cmsUInt32Number(src.size()));
    cmsHPROFILE d = cmsOpenProfileFromMem(dst.data(), cmsUInt32Number(dst.size()));
    // The rendering intent has to match the one used by the code under test, or the exact
    // comparison fails on colours that the two intents map differently.
    cmsHTRANSFORM t = cmsCreateTransform(s, TYPE_RGB_8, d, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    std::vector<uint8_t> out(pixels.size());
    // Little CMS counts pixels here, not bytes, hence the division by three.
    cmsDoTransform(t, pixels.data(), out.data(), cmsUInt32Number(pixels.size() / 3));
    cmsDeleteTransform(t);
    cmsCloseProfile(s);
    cmsCloseProfile(d);
    return out;
}

std::vector<uint8_t> patternRows(int rowBytes, int height) {
    std::vector<uint8_t> rows(size_t(rowBytes) * height);
    // The pattern covers the padding too, so a stray write past the pixels shows up. The product
    // wraps modulo 256.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 37 + 11);
    return rows;
}

TEST(IccConvertInterleaved, NoProfilesIsNothingToDo) {
    std::vector<uint8_t> rows = patternRows(12, 3);
    const auto before = rows;
    const unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(iccConvert(nullptr, 100, nullptr, 100, rows.data(), true, 12, 4, 3), 1);
    // A profile counts as absent when its pointer is null, whatever its length, or when its length
    // is zero or negative.
    EXPECT_EQ(iccConvert(bytes, 0, bytes, -1, rows.data(), true, 12, 4, 3), 1);
    // Null rows and a zero step still give 1, so the absence of both profiles is decided before
    // the rows are examined.
    EXPECT_EQ(iccConvert(nullptr, 0, nullptr, 0, nullptr, false, 0, 99, 99), 1);
    EXPECT_EQ(rows, before);
}

TEST(IccConvertInterleaved, GarbageProfileGivesZeroWithTheRowsUnchanged) {
    std::vector<unsigned char> garbage(200, 0x5A);
    for (bool eightBit : {true, false}) {
        std::vector<uint8_t> rows = patternRows(24, 4);
        const auto before = rows;
        EXPECT_EQ(iccConvert(garbage.data(), int(garbage.size()), nullptr, 0, rows.data(), eightBit, 24, 4, 4), 0);
        EXPECT_EQ(iccConvert(nullptr, 0, garbage.data(), int(garbage.size()), rows.data(), eightBit, 24, 4, 4), 0);
        EXPECT_EQ(rows, before);
    }
}

TEST(IccConvertInterleaved, EightBitRowsMatchLittleCmsAndKeepTheirPadding) {
    const auto wide = wideGamutProfile(), srgb = srgbBytes();
    const int width = 7, height = 9, rowBytes = 3 * width + 5;
    std::vector<uint8_t> rows = patternRows(rowBytes, height);
    const auto before = rows;
    // With only the destination missing the conversion still runs, and the result is compared
    // against sRGB as the target. The step of 26 bytes holds 21 pixel bytes and 5 of padding.
    ASSERT_EQ(iccConvert(wide.data(), int(wide.size()), nullptr, 0, rows.data(), true, rowBytes, width, height), 1);
    for (int y = 0; y < height; ++y) {
        const uint8_t* b = before.data() + y * rowBytes;
        const auto expected = referenceRgb8(wide, srgb, std::vector<uint8_t>(b, b + 3 * width));
        EXPECT_EQ(std::vector<uint8_t>(rows.begin() + y * rowBytes, rows.begin() + y * rowBytes + 3 * width), expected);
        for (int i = 3 * width; i < rowBytes; ++i) EXPECT_EQ(rows[size_t(y * rowBytes + i)], b[i]) << "padding";
    }
}

TEST(IccConvertInterleaved, SixteenBitResultsStayWithinFifteenBits) {
    const auto srgb = srgbBytes();
    const int width = 4, height = 2, rowBytes = width * 6 + 4;
    std::vector<uint16_t> rows(size_t(rowBytes / 2) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes / 2; ++i)
            rows[size_t(y * rowBytes / 2 + i)] = uint16_t(i < width * 3 ? 32768 : 4242);
    // White arrives both as 32768 and as 32767. The two must come out almost equal and no higher
    // than 32767, even though the input may reach 32768.
    rows[1] = 32767;
    ASSERT_EQ(iccConvert(srgb.data(), int(srgb.size()), srgb.data(), int(srgb.size()), rows.data(), false, rowBytes,
                         width, height),
              1);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes / 2; ++i) {
            const uint16_t v = rows[size_t(y * rowBytes / 2 + i)];
            if (i < width * 3) {
                EXPECT_LE(v, 32767);
                EXPECT_GE(v, 32767 - 2);  // white stays white
            } else {
                EXPECT_EQ(v, 4242) << "padding";
            }
        }
}

TEST(IccConvertInterleaved, ShortRowsAreRefusedWithTheBufferIntact) {
    const auto wide = wideGamutProfile();
    for (bool eightBit : {true, false}) {
        const int width = 64, height = 3;
        // At width 64 a row needs 192 bytes in eight bits and 384 in sixteen, and it gets half of
        // that. Converting anyway would run past the end of the buffer on the last row.
        const int rowBytes = (eightBit ? 3 : 6) * width / 2;  // half a row
        std::vector<uint8_t> rows = patternRows(rowBytes, height);
        const auto before = rows;
        EXPECT_EQ(iccConvert(wide.data(), int(wide.size()), nullptr, 0, rows.data(), eightBit, rowBytes, width, height),
                  0);
        EXPECT_EQ(rows, before);
    }
    std::vector<uint8_t> odd(61);
    // Ten sixteen-bit pixels need 60 bytes, so 61 is long enough. It is refused because an odd
    // step cannot be a whole number of two-byte samples.
    EXPECT_EQ(iccConvert(wide.data(), int(wide.size()), nullptr, 0, odd.data(), false, 61, 10, 1), 0);
}

}  // namespace
