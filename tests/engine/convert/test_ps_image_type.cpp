/*
 * Checks the lookup from an image type code to channel count, sample size and pixel layout, then
 * the two converters between 8-bit planes and 16-bit planes on a 15-bit scale. Byte v maps to (v +
 * 1) * 128, so 0 becomes 128 and 255 becomes 32768; the way back rounds halves to even and clamps
 * to 0..255. Row steps are given in bytes for both planes, the 16-bit one included. Refused input
 * must leave the destination as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ps_image_type.h"
#include "kv_convert.h"

namespace {

struct CodeCase {
    PSImageType code;
    int channels;
    int sampleBytes;
};

TEST(PSImageTypeTables, ChannelsAndSampleBytesOfEveryCode) {
    // Codes expected to have no channels still report one byte per sample, so it is the channel
    // count that tells them from usable codes.
    const CodeCase cases[] = {
        {1, 3, 1},  {3, 3, 2},  {5, 3, 1},  {6, 3, 2},  {7, 1, 1},  {8, 1, 2},  {16, 1, 1},
        {17, 3, 1}, {18, 3, 1}, {32, 1, 2}, {33, 3, 2}, {34, 3, 2}, {0, 0, 1},  {2, 0, 1},
        {4, 0, 1},  {9, 0, 1},  {64, 0, 1}, {-1, 0, 1}, {65, 0, 1}, {66, 0, 1}, {35, 0, 1},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PSImageChannels(c.code), c.channels);
        EXPECT_EQ(PSImageSampleBytes(c.code), c.sampleBytes);
    }
}

// Codes 5 and 6 report three channels but store four samples per pixel. A reader has to step by
// samplesPerPixel and start at firstColourSample; stepping by the channel count would drift by one
// sample per pixel.
TEST(PSImageTypeTables, FourSampleCodesPutTheirExtraSampleFirst) {
    EXPECT_EQ(PSImagePixelLayout(5).samplesPerPixel, 4);
    EXPECT_EQ(PSImagePixelLayout(5).firstColourSample, 1);
    EXPECT_EQ(PSImagePixelLayout(6).samplesPerPixel, 4);
    EXPECT_EQ(PSImagePixelLayout(6).firstColourSample, 1);
    for (PSImageType code : {1, 3, 17, 18, 33, 34}) {
        EXPECT_EQ(PSImagePixelLayout(code).samplesPerPixel, 3) << code;
        EXPECT_EQ(PSImagePixelLayout(code).firstColourSample, 0) << code;
    }
    for (PSImageType code : {7, 8, 16, 32}) EXPECT_EQ(PSImagePixelLayout(code).samplesPerPixel, 1) << code;
}

// --- 15-bit plane converters ------------------------------------------------

TEST(PlaneTo15Bit, MapsEightBitValuesOntoTheHostScale) {
    const uint8_t src[4] = {0, 1, 127, 255};
    uint16_t dst[4] = {};
    ASSERT_EQ(psC1U8toU15(src, 4, 4, 1, dst, 8), KV_OK);
    EXPECT_EQ(dst[0], 128);
    EXPECT_EQ(dst[1], 256);
    EXPECT_EQ(dst[2], 16384);
    EXPECT_EQ(dst[3], 32768);
}

TEST(PlaneFrom15Bit, RoundsHalvesToEvenAndSaturates) {
    // The unrounded result is in / 128 - 1. So 192 gives 0.5 and goes to the even 0, 320 gives 1.5
    // and goes to 2, and 32704 gives 254.5 and goes to 254. Inputs below 128 would come out
    // negative and clamp to 0.
    const struct {
        uint16_t in;
        uint8_t out;
    } cases[] = {{0, 0},       {127, 0},     {128, 0},     {192, 0},     {193, 1},     {320, 2},    {384, 2},
                 {32704, 254}, {32705, 255}, {32767, 255}, {32768, 255}, {40000, 255}, {65535, 255}};
    std::vector<uint16_t> src;
    for (auto c : cases) src.push_back(c.in);
    // 77 is none of the expected outputs, so a sample left unwritten fails the comparison.
    std::vector<uint8_t> dst(src.size(), 77);
    const int n = int(src.size());
    ASSERT_EQ(psC1U15toU8(src.data(), 2 * n, n, 1, dst.data(), n), KV_OK);
    for (int i = 0; i < n; ++i) EXPECT_EQ(dst[size_t(i)], cases[i].out) << "sample " << cases[i].in;
}

TEST(PlaneRoundTrip, AllByteValuesComeBackUnchangedThroughStridedPlanes) {
    // 16 x 16 plane holding every value once, with padded rows on both sides.
    const int w = 16, h = 16, srcStep = 20, wideStep = 40, backStep = 19;
    std::vector<uint8_t> src(size_t(srcStep) * h, 0xEE);
    for (int v = 0; v < 256; ++v) src[size_t(v / w) * srcStep + size_t(v % w)] = uint8_t(v);
    // The step counts bytes but the vector counts words, hence the division by two here and in the
    // indexing below.
    std::vector<uint16_t> wide(size_t(wideStep / 2) * h, 0xBEEF);
    std::vector<uint8_t> back(size_t(backStep) * h, 0xEE);
    ASSERT_EQ(psC1U8toU15(src.data(), srcStep, w, h, wide.data(), wideStep), KV_OK);
    ASSERT_EQ(psC1U15toU8(wide.data(), wideStep, w, h, back.data(), backStep), KV_OK);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = y * w + x;
            ASSERT_EQ(wide[size_t(y) * (wideStep / 2) + size_t(x)], (v + 1) * 128) << v;
            ASSERT_EQ(back[size_t(y) * backStep + size_t(x)], v) << v;
        }
        // Padding past the row is left alone.
        EXPECT_EQ(wide[size_t(y) * (wideStep / 2) + size_t(w)], 0xBEEF);
        EXPECT_EQ(back[size_t(y) * backStep + size_t(w)], 0xEE);
    }
}

TEST(PlaneConverters, RefuseSizesBelowOneNullPlanesAndShortStepsWithoutWriting) {
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t words[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // A row of four samples needs 4 bytes on one side and 8 on the other, so steps of 3 and 7 are
    // each one byte short.
    const struct {
        const char* name;
        int width, height, byteStep, wordStep;
        bool nullSrc;
    } cases[] = {
        {"zero width", 0, 2, 8, 16, false},      {"zero height", 4, 0, 8, 16, false},
        {"negative width", -3, 2, 8, 16, false}, {"negative height", 4, -1, 8, 16, false},
        {"short byte step", 4, 2, 3, 16, false}, {"short word step", 4, 2, 8, 7, false},
        {"null plane", 4, 2, 8, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(psC1U8toU15(c.nullSrc ? nullptr : bytes, c.byteStep, c.width, c.height, words, c.wordStep),
                  ENGINE_ERR_BAD_INPUT);
        for (uint16_t w : words) ASSERT_EQ(w, 9);
        EXPECT_EQ(psC1U15toU8(c.nullSrc ? nullptr : words, c.wordStep, c.width, c.height, bytes, c.byteStep),
                  ENGINE_ERR_BAD_INPUT);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(bytes[i], i + 1);
    }
}

TEST(PlaneConverters, WorkPlaneThatCannotBeAllocatedGivesAFailureCode) {
    // A plane of 10^9 x 10^9 words cannot be had; the failure stays inside the
    // call. The samples are never read because the work plane comes first.
    uint16_t src[1] = {0};
    uint8_t dst[1] = {42};
    // Twice this value still fits a 32-bit int, so the word step passed below does not overflow.
    const int huge = 1000000000;
    EXPECT_EQ(psC1U15toU8(src, 2 * huge, huge, huge, dst, huge), -1);
    EXPECT_EQ(dst[0], 42);
}

}  // namespace
