// Display and 15-bit converters given null buffers, odd 16-bit steps and
// sizes past the int range: refused, never dereferenced.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "kv_convert.h"
#include "kvivarnel.h"

namespace {

TEST(HostileDisplayConvert, NullBuffersWithPositiveSizesAreRefused) {
    std::vector<uint8_t> samples(8 * 6 * 3, 40), out(8 * 6 * 4, 0);
    // Scale 1 and a real reduction are both tried, so a check made for only one of them would fail
    // here.
    for (const float scale : {1.0f, 0.5f}) {
        PSImage in{1, nullptr, 24, 8, 6};
        EXPECT_EQ(PSImage2QImage(&in, out.data(), 32, 8, 6, scale), ENGINE_ERR_BAD_INPUT);
        in.data = samples.data();
        EXPECT_EQ(PSImage2QImage(&in, nullptr, 32, 8, 6, scale), ENGINE_ERR_BAD_INPUT);
        EXPECT_EQ(PSImageICC2QImage(nullptr, &in, nullptr, 32, 8, 6, scale), ENGINE_ERR_BAD_INPUT);

        // Only the middle plane is null, which a check of the first plane alone would miss. The
        // array of planes itself is null in the next case.
        void* planes[3] = {samples.data(), nullptr, samples.data()};
        PlanarPSImage planar{1, planes, 8, 8, 6};
        EXPECT_EQ(PlanarPSImage2QImage(&planar, out.data(), 32, 8, 6, scale), ENGINE_ERR_BAD_INPUT);
        planar.planes = nullptr;
        EXPECT_EQ(PlanarPSImageICC2QImage(nullptr, &planar, out.data(), 32, 8, 6, scale), ENGINE_ERR_BAD_INPUT);
    }
    // Nothing to read or write: no buffer is needed.
    PSImage empty{1, nullptr, 0, 0, 0};
    EXPECT_EQ(PSImage2QImage(&empty, nullptr, 0, 0, 0, 1.0f), 1);
}

TEST(HostileDisplayConvert, EnginePicturesWithNullPlanesAreRefused) {
    std::vector<uint8_t> grey(8 * 6, 40), out(8 * 6 * 4, 0);
    KVPImage in{IMTYPE_KVPIMAGE_8U, 1, {nullptr, nullptr, nullptr, nullptr}, 8, 8, 6};
    QImageDesc desc{out.data(), 32, 8, 6, IMTYPE_QIMAGE_8UBGRA};
    // One pointer is null at a time, and the last call passes with both set, so each refusal comes
    // from the null alone. That last call also shows that the three unused planes may stay null.
    EXPECT_EQ(kvKVPImage2QImage(nullptr, &in, &desc), ENGINE_ERR_LOGGED);
    in.planes[0] = grey.data();
    desc.data = nullptr;
    EXPECT_EQ(kvKVPImage2QImage(nullptr, &in, &desc), ENGINE_ERR_LOGGED);
    desc.data = out.data();
    EXPECT_EQ(kvKVPImage2QImage(nullptr, &in, &desc), 1);
}

TEST(HostileDisplayConvert, NothingToConvertNeedsNoPlanes) {
    // The 9s are a sentinel: with a width of 0 or -5 the calls succeed, yet all 192 bytes must
    // keep this value.
    std::vector<uint8_t> out(8 * 6 * 4, 9);
    for (const int width : {0, -5}) {
        KVPImage in{IMTYPE_KVPIMAGE_16S, 3, {nullptr, nullptr, nullptr, nullptr}, -4, width, 6};
        QImageDesc desc{out.data(), 32, 8, 6, IMTYPE_QIMAGE_8UBGRA};
        EXPECT_EQ(kvKVPImage2QImage(nullptr, &in, &desc), 1);
        desc.qImType = IMTYPE_QIMAGE_8UC1;
        EXPECT_EQ(kvKVPImage2QImage(nullptr, &in, &desc), 1);
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), 9), long(out.size()));
}

TEST(HostileDisplayConvert, APictureIntMaxRowsHighIsRefusedWhenScaled) {
    std::vector<uint8_t> samples(3 * 4, 40), out(16 * 16 * 4, 0);
    // The buffer holds only four rows of 3 bytes while the height claims INT_MAX, so a conversion
    // that believed it would read far past the end.
    PSImage in{1, samples.data(), 3, 1, INT_MAX};
    // The scaled conversion sizes its planes before it reads a sample.
    const int result = PSImage2QImage(&in, out.data(), 64, 16, 16, 0.5f);
    // Only success is ruled out; which error code comes back is left open.
    EXPECT_NE(result, 1);
}

TEST(HostilePlane15Bit, OddSixteenBitStepsAndAddressesAreRefused) {
    // The extra sample leaves room for the address shifted by one byte: 258 bytes less 1 is still
    // more than the 16 x 8 used.
    std::vector<uint16_t> wide(16 * 8 + 1, 1000);
    std::vector<uint8_t> narrow(16 * 8, 10);
    // A row of 8 samples takes 16 bytes, so a step of 17 is long enough and only its oddness can
    // be refused: the second row would start at an odd address.
    EXPECT_EQ(psC1U8toU15(narrow.data(), 16, 8, 8, wide.data(), 17), ENGINE_ERR_BAD_INPUT);
    EXPECT_EQ(psC1U15toU8(wide.data(), 17, 8, 8, narrow.data(), 16), ENGINE_ERR_BAD_INPUT);
    auto* odd = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(wide.data()) + 1);
    EXPECT_EQ(psC1U8toU15(narrow.data(), 16, 8, 8, odd, 16), ENGINE_ERR_BAD_INPUT);
    EXPECT_EQ(psC1U15toU8(odd, 16, 8, 8, narrow.data(), 16), ENGINE_ERR_BAD_INPUT);
    EXPECT_EQ(psC1U8toU15(narrow.data(), 16, 8, 8, wide.data(), 16), 1);
    // Level 10 becomes 11 * 128 = 1408. The plane was filled with 1000, so this also shows that
    // the call wrote.
    EXPECT_EQ(wide[0], (10 + 1) * 128);
}

}  // namespace
