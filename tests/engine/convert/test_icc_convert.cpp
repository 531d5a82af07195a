/*
 * Checks colour-managed conversion of host and engine pictures into display buffers, and the
 * in-place profile step behind it. The expected colours come from a plain conversion without
 * profiles, passed pixel by pixel through a separate lcms2 transform, so conversion and transform
 * are checked as two successive steps. Profiles are built in memory and handed over as raw
 * pointers with lengths, which means their byte vectors must outlive the calls. Other cases cover
 * absent or unusable profiles, refused types with their trace text, thread counts and empty
 * images.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/icc_convert.h"
#include "core/trace_log.h"
#include "kv_convert.h"
#include "support/icc_profile_bytes.h"

namespace {

// An RGB profile unlike sRGB (wide primaries, gamma 1.8), made by lcms2 and
// kept as bytes, as a caller would hand it over.
std::vector<unsigned char> makeWideGamutProfile() {
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    return kvtest::rgbProfileBytes(primaries, 1.8);
}

std::vector<unsigned char> makeSrgbProfileBytes() { return kvtest::profileBytes(cmsCreate_sRGBProfile()); }

std::vector<unsigned char> makeGreyProfileBytes() {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    // The curve can be freed here because lcms2 stores its own copy in the profile.
    cmsFreeToneCurve(gamma);
    return kvtest::profileBytes(profile);
}

const std::vector<unsigned char>& wideProfile() {
    // Built on first use and kept until the program ends, so the raw pointers that tests put into
    // profile pairs stay valid.
    static const std::vector<unsigned char> bytes = makeWideGamutProfile();
    return bytes;
}

// Seven bytes without a terminator, far less than the 128-byte header of an ICC profile, so it
// can't be opened as one.
const unsigned char kGarbage[] = {'n', 'o', 't', ' ', 'i', 'c', 'c'};

// Slow reference: one pixel at a time through a transform of our own.
std::vector<uint8_t> referenceIcc(const std::vector<uint8_t>& bgra, int step, int width, int height,
                                  const unsigned char* src, int srcLen, const unsigned char* dst, int dstLen) {
    // A null pointer stands for sRGB on that side. Lengths are not examined, so a pair with a
    // pointer but length 0 must not be passed here.
    cmsHPROFILE s = src ? cmsOpenProfileFromMem(src, cmsUInt32Number(srcLen)) : cmsCreate_sRGBProfile();
    cmsHPROFILE d = dst ? cmsOpenProfileFromMem(dst, cmsUInt32Number(dstLen)) : cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(s, TYPE_RGB_8, d, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    std::vector<uint8_t> out = bgra;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = out.data() + size_t(y) * step + size_t(4 * x);
            // Display bytes are B, G, R while the transform takes R, G, B, hence the swap before
            // and after. The fourth byte and any row padding keep the values copied from the
            // input.
            const uint8_t rgb[3] = {p[2], p[1], p[0]};
            uint8_t res[3];
            cmsDoTransform(t, rgb, res, 1);
            p[0] = res[2], p[1] = res[1], p[2] = res[0];
        }
    cmsDeleteTransform(t);
    cmsCloseProfile(s);
    cmsCloseProfile(d);
    return out;
}

// A colourful 8-bit host picture with its plain display conversion.
struct Scene {
    // Holds 8-bit samples only, without row padding on either side. The record points into
    // samples, so a copy of a Scene would still refer to the original's memory.
    int w, h;
    std::vector<uint8_t> samples;
    PSImage rec{};
    int step;
    std::vector<uint8_t> plain;
    Scene(PSImageType type, int width, int height) : w(width), h(height), step(4 * width) {
        // Codes 7 and 16 have one sample per pixel here and any other code is laid out as three,
        // so four-sample codes don't fit this helper.
        const int spp = (type == 7 || type == 16) ? 1 : 3;
        samples.resize(size_t(w) * h * spp);
        // The second term shifts the pattern every seven samples, so neighbouring pixels and rows
        // differ: sample 8 is 536 + 29 = 565, stored as 53.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t((i * 67 + (i / 7) * 29) % 256);
        rec = PSImage{type, samples.data(), w * spp, w, h};
        plain.assign(size_t(step) * h, 0);
        // A constructor can't use ASSERT, which returns from the function, so a failure here is
        // recorded and the test goes on.
        EXPECT_EQ(PSImageICC2QImage(nullptr, &rec, plain.data(), step, w, h, 1.0f), KV_OK);
    }
    // Each call gets a new zeroed buffer, as plain had before its conversion, so whole vectors can
    // be compared.
    std::vector<uint8_t> run(const IccProfilePair* icc, int* rc) {
        std::vector<uint8_t> out(size_t(step) * h, 0);
        *rc = PSImageICC2QImage(icc, &rec, out.data(), step, w, h, 1.0f);
        return out;
    }
};

TEST(IccHostPicture, NoProfilesGiveThePlainConversion) {
    Scene s(1, 9, 5);
    const unsigned char* wide = wideProfile().data();
    // A side counts as a profile only with both a pointer and a positive length; a pointer with
    // length 0 or -5, or a null pointer with length 100, is ignored.
    const IccProfilePair none[] = {
        {nullptr, 0, nullptr, 0}, {wide, 0, wide, 0}, {wide, -5, nullptr, 100}, {nullptr, 100, wide, 0}};
    for (const IccProfilePair& pair : none) {
        int rc = 0;
        EXPECT_EQ(s.run(&pair, &rc), s.plain);
        EXPECT_EQ(rc, KV_OK);
    }
    // A null pair stands for no profiles rather than a crash.
    int rc = 0;
    EXPECT_EQ(s.run(nullptr, &rc), s.plain);
    EXPECT_EQ(rc, KV_OK);
}

TEST(IccHostPicture, RealProfileChangesColoursLikeLittleCmsAndKeepsAlpha) {
    Scene s(1, 13, 7);
    const std::vector<unsigned char>& wide = wideProfile();
    const struct {
        // The side left out stands for sRGB, both in the export and in the reference.
        const char* name;
        IccProfilePair pair;
    } cases[] = {
        {"source only", {wide.data(), int(wide.size()), nullptr, 0}},
        {"destination only", {nullptr, 0, wide.data(), int(wide.size())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int rc = 0;
        const std::vector<uint8_t> got = s.run(&c.pair, &rc);
        ASSERT_EQ(rc, KV_OK);
        // The reference starts from the plain display bytes, so a match shows that the profiles
        // act after the conversion to 8 bits, not on the host samples.
        const std::vector<uint8_t> want = referenceIcc(s.plain, s.step, s.w, s.h, c.pair.srcProfile,
                                                       c.pair.srcProfileLen, c.pair.dstProfile, c.pair.dstProfileLen);
        EXPECT_EQ(got, want);
        // Without this check, a profile with no visible effect would let the comparison above pass
        // on unchanged pixels.
        EXPECT_NE(got, s.plain);
        for (size_t i = 3; i < got.size(); i += 4) ASSERT_EQ(got[i], 255);
    }
}

// The sRGB profile is given as bytes on one side and implied on the other. A transform still runs,
// so a byte may move by one step through rounding.
TEST(IccHostPicture, SrgbToSrgbStaysCloseToThePlainConversion) {
    Scene s(1, 8, 4);
    const std::vector<unsigned char> srgb = makeSrgbProfileBytes();
    const IccProfilePair pair{srgb.data(), int(srgb.size()), nullptr, 0};
    int rc = 0;
    const std::vector<uint8_t> got = s.run(&pair, &rc);
    ASSERT_EQ(rc, KV_OK);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], s.plain[i], 1) << i;
}

TEST(IccHostPicture, UnusableProfilesGiveZeroWithThePlainConversionInPlace) {
    Scene s(1, 6, 3);
    const std::vector<unsigned char> grey = makeGreyProfileBytes();
    const std::vector<unsigned char>& wide = wideProfile();
    // One bad side is enough to drop the transform, even next to a good source. Forty bytes end
    // inside the profile header, and the grey profile can be opened but doesn't describe RGB
    // pixels.
    const struct {
        const char* name;
        IccProfilePair pair;
    } cases[] = {
        {"garbage source", {kGarbage, int(sizeof kGarbage), nullptr, 0}},
        {"garbage destination", {wide.data(), int(wide.size()), kGarbage, int(sizeof kGarbage)}},
        {"truncated profile", {wide.data(), 40, nullptr, 0}},
        {"grey profile for RGB pixels", {grey.data(), int(grey.size()), nullptr, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 1 so that the 0 expected below must come from the call.
        int rc = 1;
        EXPECT_EQ(s.run(&c.pair, &rc), s.plain);
        EXPECT_EQ(rc, 0);
    }
}

TEST(IccHostPicture, CodeRoutingOfTheColourManagedExport) {
    const std::vector<unsigned char>& wide = wideProfile();
    const IccProfilePair both{wide.data(), int(wide.size()), wide.data(), int(wide.size())};
    const IccProfilePair src{wide.data(), int(wide.size()), nullptr, 0};
    std::vector<uint8_t> samples(64, 100);
    std::vector<uint8_t> out(64, 0x5A);
    // Codes 5 and 6 are refused here although the export without profiles accepts them. The 0x5A
    // fill shows that a refusal comes before the first write.
    for (PSImageType code : {5, 6, 18, 34, 2, 0}) {
        SCOPED_TRACE(code);
        PSImage rec{code, samples.data(), 16, 2, 2};
        EXPECT_EQ(PSImageICC2QImage(&src, &rec, out.data(), 8, 2, 2, 1.0f), ENGINE_ERR_BAD_INPUT);
        for (uint8_t b : out) ASSERT_EQ(b, 0x5A);
    }
    // Grey codes 16 and 32 are never colour-managed, not even by a garbage pair.
    const IccProfilePair garbage{kGarbage, int(sizeof kGarbage), kGarbage, int(sizeof kGarbage)};
    // Both records are 2 x 2: the row of 2 bytes means one byte per sample for code 16, the row of
    // 4 means two for code 32.
    PSImage g16{16, samples.data(), 2, 2, 2};
    PSImage g32{32, samples.data(), 4, 2, 2};
    EXPECT_EQ(PSImageICC2QImage(&both, &g16, out.data(), 8, 2, 2, 1.0f), KV_OK);
    EXPECT_EQ(out[0], 100);
    // Where a transform is due, an unusable pair gives 0, so KV_OK shows that the pair was not
    // consulted for this code.
    EXPECT_EQ(PSImageICC2QImage(&garbage, &g32, out.data(), 8, 2, 2, 1.0f), KV_OK);
    // The 8-bit grey code goes through the transform.
    Scene grey(7, 5, 4);
    int rc = 0;
    const std::vector<uint8_t> got = grey.run(&src, &rc);
    EXPECT_EQ(rc, KV_OK);
    EXPECT_EQ(got, referenceIcc(grey.plain, grey.step, 5, 4, src.srcProfile, src.srcProfileLen, nullptr, 0));
    // Neutral greys change as well, because the source profile's gamma of 1.8 differs from the
    // sRGB curve.
    EXPECT_NE(got, grey.plain);
}

TEST(IccPlanarPicture, ConvertsThenTransformsAndReportsItsResults) {
    const int w = 6, h = 4;
    std::vector<uint8_t> planes[3];
    void* ptrs[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].resize(size_t(w) * h);
        // The values wrap at 256 and each plane is offset by 85, so the channels differ: sample 23
        // of the third plane is 920 + 170 = 1090, stored as 66.
        for (size_t i = 0; i < planes[c].size(); ++i) planes[c][i] = uint8_t(i * 40 + c * 85);
        ptrs[c] = planes[c].data();
    }
    PlanarPSImage rec{1, ptrs, w, w, h};
    std::vector<uint8_t> plain(size_t(4 * w) * h), got(plain.size());
    ASSERT_EQ(PlanarPSImageICC2QImage(nullptr, &rec, plain.data(), 4 * w, w, h, 1.0f), KV_OK);
    const std::vector<unsigned char>& wide = wideProfile();
    const IccProfilePair pair{nullptr, 0, wide.data(), int(wide.size())};
    ASSERT_EQ(PlanarPSImageICC2QImage(&pair, &rec, got.data(), 4 * w, w, h, 1.0f), KV_OK);
    EXPECT_EQ(got, referenceIcc(plain, 4 * w, w, h, nullptr, 0, wide.data(), int(wide.size())));
    const IccProfilePair garbage{kGarbage, int(sizeof kGarbage), nullptr, 0};
    // The buffer still holds the transformed picture of the call before, so finding the plain one
    // afterwards proves that the conversion ran again before the profile was refused.
    EXPECT_EQ(PlanarPSImageICC2QImage(&garbage, &rec, got.data(), 4 * w, w, h, 1.0f), 0);
    EXPECT_EQ(got, plain);
    rec.type = 7;
    EXPECT_EQ(PlanarPSImageICC2QImage(&pair, &rec, got.data(), 4 * w, w, h, 1.0f), ENGINE_ERR_BAD_INPUT);
}

// Rows are transformed in place on every thread the runtime may start, also
// beyond the count the library sets at load; the fourth byte of each pixel
// and the bytes past each row stay as they were.
TEST(IccDisplayStep, ManyThreadsStillMatchTheReference) {
    // The thread count outlives the test, so it is restored at the end. The checks in the loop are
    // EXPECTs, which don't return early and skip that.
    const int saved = omp_get_max_threads();
    // With 97 rows, neither 3 nor 40 threads get equal shares. The step of 48 leaves 4 bytes after
    // each row, which the comparison covers.
    const int w = 11, h = 97, step = 4 * w + 4;
    std::vector<uint8_t> image(size_t(step) * h);
    // Alpha and padding get the pattern too; the reference copies them unchanged, so a stray write
    // to either makes the vectors differ.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 5);
    const std::vector<unsigned char>& wide = wideProfile();
    const std::vector<uint8_t> want = referenceIcc(image, step, w, h, wide.data(), int(wide.size()), nullptr, 0);
    for (int threads : {1, 3, 40}) {
        SCOPED_TRACE(threads);
        omp_set_num_threads(threads);
        std::vector<uint8_t> got = image;
        EXPECT_EQ(iccConvertQImage(wide.data(), int(wide.size()), nullptr, 0, got.data(), step, w, h), 1);
        EXPECT_EQ(got, want);
    }
    omp_set_num_threads(saved);
}

// A zero width or a negative height succeeds without touching the pixel. The last call still fails
// on an empty image, so the profiles are judged even when there is nothing to transform.
TEST(IccDisplayStep, EmptyImageIsNothingToDo) {
    const std::vector<unsigned char>& wide = wideProfile();
    uint8_t px[4] = {1, 2, 3, 4};
    EXPECT_EQ(iccConvertQImage(wide.data(), int(wide.size()), nullptr, 0, px, 4, 0, 1), 1);
    EXPECT_EQ(iccConvertQImage(wide.data(), int(wide.size()), nullptr, 0, px, 4, 1, -2), 1);
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(iccConvertQImage(kGarbage, int(sizeof kGarbage), nullptr, 0, px, 4, 0, 0), 0);
}

// --- the engine's planar picture -------------------------------------------

struct KvpFixture {
    // The record's plane pointers refer to the vectors of this fixture. Copies of the record share
    // those planes and are usable as long as the fixture lives.
    int w, h;
    std::vector<int16_t> planes16[3];
    std::vector<uint8_t> grey;
    KVPImage rec{};
    KvpFixture(int type, int width, int height) : w(width), h(height) {
        const int rowBytes = 2 * w + 4;
        rec.type = type;
        rec.width = w;
        rec.height = h;
        if (type == IMTYPE_KVPIMAGE_8U) {
            rec.planeCount = 1;
            // Rows are padded by 3 bytes here and by 4 bytes, two samples, in the 16-bit layout,
            // so the stride can't be replaced by the width.
            rec.rowBytes = w + 3;
            grey.assign(size_t(rec.rowBytes) * h, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) grey[size_t(y) * rec.rowBytes + size_t(x)] = uint8_t(17 * x + 31 * y);
            rec.planes[0] = grey.data();
        } else {
            rec.planeCount = 3;
            rec.rowBytes = rowBytes;
            // The modulus keeps samples within 0 to 32767, so the cast to int16_t can't make one
            // negative; tests that need negative samples use set.
            for (int c = 0; c < 3; ++c) {
                planes16[c].assign(size_t(rowBytes / 2) * h, 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        planes16[c][size_t(y) * (rowBytes / 2) + size_t(x)] =
                            int16_t((x * 3001 + y * 1207 + c * 9000) % 32768);
                rec.planes[c] = planes16[c].data();
            }
        }
    }
    // For 16-bit fixtures only, as the grey layout leaves these vectors empty. Coordinates are not
    // checked.
    void set(int c, int x, int y, int16_t v) { planes16[c][size_t(y) * (rec.rowBytes / 2) + size_t(x)] = v; }
};

struct Buffer {
    std::vector<uint8_t> bytes;
    QImageDesc desc{};
    Buffer(int w, int h, int type) {
        // Any type other than BGRA gets one byte per pixel. Rows end with 8 spare bytes, and
        // everything starts as 0xC3 to show what was not written.
        const int bpp = type == IMTYPE_QIMAGE_8UBGRA ? 4 : 1;
        desc.bytesPerLine = bpp * w + 8;
        bytes.assign(size_t(desc.bytesPerLine) * h, 0xC3);
        desc.data = bytes.data();
        desc.width = w;
        desc.height = h;
        desc.qImType = type;
    }
};

// A log shorter than n is returned whole, which keeps the subtraction from wrapping below zero.
std::string traceTail(size_t n) {
    const std::string t = traceLogText();
    return t.size() <= n ? t : t.substr(t.size() - n);
}

TEST(KvpImage, SixteenBitSamplesMapByTheirUpperBitsAndRedAloneForOneByte) {
    KvpFixture pic(IMTYPE_KVPIMAGE_16S, 1, 1);
    // The three planes hold red, green and blue and land in bytes 2, 1 and 0: 32767 becomes 255,
    // 128 becomes 1 and the negative sample becomes 0. The one-byte buffer takes red alone.
    pic.set(0, 0, 0, 32767);
    pic.set(1, 0, 0, 128);
    pic.set(2, 0, 0, -5);
    Buffer bgra(1, 1, IMTYPE_QIMAGE_8UBGRA);
    ASSERT_EQ(kvKVPImage2QImage(nullptr, &pic.rec, &bgra.desc), KV_OK);
    EXPECT_EQ(bgra.bytes[0], 0);
    EXPECT_EQ(bgra.bytes[1], 1);
    EXPECT_EQ(bgra.bytes[2], 255);
    EXPECT_EQ(bgra.bytes[3], 255);
    Buffer one(1, 1, IMTYPE_QIMAGE_8UC1);
    ASSERT_EQ(kvKVPImage2QImage(nullptr, &pic.rec, &one.desc), KV_OK);
    EXPECT_EQ(one.bytes[0], 255);

    const struct {
        int16_t v;
        uint8_t out;
    } table[] = {{-32768, 0}, {0, 0}, {1, 0}, {127, 0}, {128, 1}, {16384, 128}, {32640, 255}};
    for (const auto& t : table) {
        pic.set(0, 0, 0, t.v);
        ASSERT_EQ(kvKVPImage2QImage(nullptr, &pic.rec, &one.desc), KV_OK);
        EXPECT_EQ(one.bytes[0], t.out) << t.v;
    }
}

// Both profiles are valid here, yet the grey values must arrive unchanged: pixel (4, 2) is 68 + 62
// = 130 in either buffer.
TEST(KvpImage, GreyPictureCopiesIntoBothBufferKindsWithoutColourManagement) {
    KvpFixture pic(IMTYPE_KVPIMAGE_8U, 5, 3);
    const std::vector<unsigned char>& wide = wideProfile();
    const IccProfilePair both{wide.data(), int(wide.size()), wide.data(), int(wide.size())};
    Buffer bgra(5, 3, IMTYPE_QIMAGE_8UBGRA);
    Buffer one(5, 3, IMTYPE_QIMAGE_8UC1);
    ASSERT_EQ(kvKVPImage2QImage(&both, &pic.rec, &bgra.desc), KV_OK);
    ASSERT_EQ(kvKVPImage2QImage(&both, &pic.rec, &one.desc), KV_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t g = uint8_t(17 * x + 31 * y);
            const uint8_t* p = bgra.bytes.data() + size_t(y) * bgra.desc.bytesPerLine + size_t(4 * x);
            EXPECT_EQ(p[0], g);
            EXPECT_EQ(p[1], g);
            EXPECT_EQ(p[2], g);
            EXPECT_EQ(p[3], 255);
            EXPECT_EQ(one.bytes[size_t(y) * one.desc.bytesPerLine + size_t(x)], g);
        }
}

TEST(KvpImage, ColourPictureGoesThroughTheProfilesOverTheWholeBuffer) {
    KvpFixture pic(IMTYPE_KVPIMAGE_16S, 4, 3);
    const std::vector<unsigned char>& wide = wideProfile();
    const IccProfilePair src{wide.data(), int(wide.size()), nullptr, 0};
    // The buffer is larger than the picture: the conversion writes its
    // top-left 4 x 3, the transform runs over all of it.
    Buffer plain(6, 5, IMTYPE_QIMAGE_8UBGRA), managed(6, 5, IMTYPE_QIMAGE_8UBGRA);
    ASSERT_EQ(kvKVPImage2QImage(nullptr, &pic.rec, &plain.desc), KV_OK);
    // The step is 32, so this is byte 159, the last padding byte of the last row.
    EXPECT_EQ(plain.bytes[size_t(5) * plain.desc.bytesPerLine - 1], 0xC3);
    EXPECT_EQ(plain.bytes[size_t(4) * 4], 0xC3);  // pixel (4, 0) untouched
    ASSERT_EQ(kvKVPImage2QImage(&src, &pic.rec, &managed.desc), KV_OK);
    // The pixels outside the picture still hold 0xC3 from the fill, and the reference transforms
    // them too, so the match proves that the step covers the full 6 x 5 buffer.
    EXPECT_EQ(managed.bytes,
              referenceIcc(plain.bytes, plain.desc.bytesPerLine, 6, 5, wide.data(), int(wide.size()), nullptr, 0));
    EXPECT_NE(managed.bytes, plain.bytes);
    // A null pair or one without profiles leaves the plain conversion.
    const IccProfilePair none{nullptr, 0, nullptr, 0};
    Buffer b(6, 5, IMTYPE_QIMAGE_8UBGRA);
    ASSERT_EQ(kvKVPImage2QImage(&none, &pic.rec, &b.desc), KV_OK);
    EXPECT_EQ(b.bytes, plain.bytes);
}

TEST(KvpImage, RefusalsReturnMinusSixWithTheirTraceText) {
    KvpFixture colour(IMTYPE_KVPIMAGE_16S, 2, 2);
    KvpFixture grey(IMTYPE_KVPIMAGE_8U, 2, 2);
    const std::string notValid = "kvKVPImage2QImage - not valid kvpimage,  ";
    struct Case {
        const char* name;
        KVPImage rec;
        int qImType;
        bool nullIn, nullOut;
        std::string textStart;
    };
    // Each altered copy differs from a valid record in its plane count alone, so the refusal can
    // be put down to that.
    KVPImage fourPlanes = colour.rec;
    fourPlanes.planeCount = 4;
    KVPImage greyThree = grey.rec;
    greyThree.planeCount = 3;
    KVPImage colourOne = colour.rec;
    colourOne.planeCount = 1;
    const Case cases[] = {
        {"null picture", colour.rec, IMTYPE_QIMAGE_8UBGRA, true, false, "kvKVPImage2QImage - !in_p || !qImOut_p"},
        {"null buffer", colour.rec, IMTYPE_QIMAGE_8UBGRA, false, true, "kvKVPImage2QImage - !in_p || !qImOut_p"},
        {"buffer type", colour.rec, 69, false, false,
         "kvKVPImage2QImage - IMTYPE_QIMAGE_8UBGRA != qImOut_p->qImType  && IMTYPE_QIMAGE_8UC1 != "
         "qImOut_p->qImType"},
        {"four planes", fourPlanes, IMTYPE_QIMAGE_8UBGRA, false, false, notValid},
        {"grey with three planes", greyThree, IMTYPE_QIMAGE_8UC1, false, false, notValid},
        {"colour with one plane", colourOne, IMTYPE_QIMAGE_8UBGRA, false, false, notValid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTraceLog();
        // The memory is sized for a valid type before the type under test is written into the
        // descriptor, so the unknown type 69 still has a 4-byte buffer behind it.
        Buffer out(2, 2, c.qImType == IMTYPE_QIMAGE_8UC1 ? IMTYPE_QIMAGE_8UC1 : IMTYPE_QIMAGE_8UBGRA);
        out.desc.qImType = c.qImType;
        EXPECT_EQ(kvKVPImage2QImage(nullptr, c.nullIn ? nullptr : &c.rec, c.nullOut ? nullptr : &out.desc), -6);
        // rfind from position 0 can match at the start only, so this is a prefix test. It relies
        // on the log having been cleared for each case.
        EXPECT_EQ(std::string(traceLogText()).rfind(c.textStart, 0), 0u) << traceLogText();
        for (uint8_t b : out.bytes) ASSERT_EQ(b, 0xC3);
    }
}

TEST(KvpImage, GarbageProfileRefusesAfterTheConversion) {
    KvpFixture pic(IMTYPE_KVPIMAGE_16S, 3, 2);
    Buffer plain(3, 2, IMTYPE_QIMAGE_8UBGRA), got(3, 2, IMTYPE_QIMAGE_8UBGRA);
    ASSERT_EQ(kvKVPImage2QImage(nullptr, &pic.rec, &plain.desc), KV_OK);
    const IccProfilePair garbage{nullptr, 0, kGarbage, int(sizeof kGarbage)};
    clearTraceLog();
    // The earlier line shows that the refusal appends to the log, which is why the end of the text
    // is compared and not its start.
    appendTraceLog("earlier line\n");
    EXPECT_EQ(kvKVPImage2QImage(&garbage, &pic.rec, &got.desc), -6);
    const std::string tail = "kvKVPImage2QImage - rc= iccConvertQImage";
    EXPECT_EQ(traceTail(tail.size()), tail);
    // The picture was converted before the profile failed, so the buffer holds the plain result
    // even though the call returns -6.
    EXPECT_EQ(got.bytes, plain.bytes);
}

}  // namespace
