/*
 * Checks the conversion between host pixel blocks, addressed by a type code and a byte step, and
 * float images or planes. Data runs from a patterned host picture through a reader into floats and
 * back through a writer, and the results are compared sample by sample. Readers divide by 256 for
 * one-byte samples and by 32768 for two-byte samples, some of them after adding 0.49; writers
 * scale the floats in place, so a float image no longer holds its normalised values once it has
 * been written out. The remaining tests cover refused codes, blocks overhanging the picture and
 * the arithmetic that splits a length into blocks.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <memory>
#include <vector>

#include "legacy/hostpixels/host_block_layout.h"
#include "legacy/hostpixels/host_block_read.h"
#include "legacy/hostpixels/host_block_write.h"
#include "legacy/hostpixels/host_pixel_layout.h"

using namespace kvlegacy;

namespace {

// A host picture of one code: samples per pixel and width per sample from
// the code, every sample a different value below `limit`.
struct HostPicture {
    int type, width, height, samples, sampleBytes, rowBytes;
    std::vector<uint8_t> bytes;

    HostPicture(int t, int w, int h, int limit) : type(t), width(w), height(h) {
        const auto layout = colourLayout(t) ? colourLayout(t) : greyLayout(t);
        samples = layout->samplesPerPixel;
        sampleBytes = layout->sampleBytes;
        // Six extra bytes per row make the step differ from the packed width, so code that ignores
        // the step reads the wrong row. The number is even, which keeps two-byte samples on even
        // offsets.
        rowBytes = w * samples * sampleBytes + 6;
        bytes.assign(size_t(rowBytes) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * samples; ++i) set(y, i, (y * 131 + i * 17) % (limit + 1));
    }
    // The index i counts samples along the row, not pixels: sample s of pixel x is at x * samples
    // + s. Two-byte samples go through memcpy because the storage is a byte vector.
    int get(int y, int i) const {
        const uint8_t* r = bytes.data() + size_t(y) * rowBytes;
        if (sampleBytes == 1) return r[i];
        uint16_t v;
        std::memcpy(&v, r + 2 * i, 2);
        return v;
    }
    void set(int y, int i, int v) {
        uint8_t* r = bytes.data() + size_t(y) * rowBytes;
        if (sampleBytes == 1) {
            r[i] = uint8_t(v);
        } else {
            const uint16_t s = uint16_t(v);
            std::memcpy(r + 2 * i, &s, 2);
        }
    }
    uint8_t* origin(int x, int y) { return bytes.data() + size_t(y) * rowBytes + size_t(x) * samples * sampleBytes; }
};

struct Planes {
    std::unique_ptr<GIMG<float>> p[3];
    GIMG<float>* raw[3];
    Planes(int w, int h) {
        for (int i = 0; i < 3; ++i) {
            p[i] = std::make_unique<GIMG<float>>(w, h);
            raw[i] = p[i].get();
        }
    }
};

TEST(HostPixels, ReadValuesCarryTheOffset) {
    HostPicture pic8(1, 2, 1, 255), pic16(3, 1, 1, 32768);
    pic8.set(0, 0, 0);
    pic8.set(0, 1, 255);
    pic16.set(0, 0, 32768);
    IMG3<float> a(2, 1), b(1, 1);
    ASSERT_EQ(psBlockToF32C3(1, pic8.bytes.data(), pic8.rowBytes, 0, 0, a), 1);
    EXPECT_FLOAT_EQ(a.roiRow(0)[0], 0.49f / 256.0f);
    // The offset is added before the division, so full eight-bit intensity reads as 255.49 / 256,
    // just below 1. For two-byte samples 32768 reads slightly above 1.
    EXPECT_FLOAT_EQ(a.roiRow(0)[1], 255.49f / 256.0f);
    ASSERT_EQ(psBlockToF32C3(3, pic16.bytes.data(), pic16.rowBytes, 0, 0, b), 1);
    EXPECT_FLOAT_EQ(b.roiRow(0)[0], 32768.49f / 32768.0f);
}

// Every colour and grey code read and written back without change returns
// the host samples exactly; four-sample codes keep their first sample.
TEST(HostPixels, RoundTripsAreExact) {
    for (int type : {1, 3, 5, 6}) {
        SCOPED_TRACE(type);
        const int limit = (type == 1 || type == 5) ? 255 : 32768;
        HostPicture pic(type, 23, 9, limit);
        const HostPicture original = pic;
        IMG3<float> c3(20, 7);
        ASSERT_EQ(psBlockToF32C3(type, pic.bytes.data(), pic.rowBytes, 2, 1, c3), 1);
        // Clearing the host bytes after the read means that the block can match the original only
        // if the writer really restores it.
        std::fill(pic.bytes.begin(), pic.bytes.end(), 0);
        for (int y = 0; y < pic.height; ++y)  // sample 0 of four-sample pixels must survive the write
            for (int x = 0; x < pic.width * pic.samples; x += pic.samples) pic.set(y, x, original.get(y, x));
        // A 20 x 7 block at (2, 1) inside a 23 x 9 picture leaves a border on each side, so both
        // the origin and the row step matter.
        ASSERT_EQ(f32C3ToPSBlock(c3, type, pic.origin(2, 1), pic.rowBytes), 1);
        Planes planes(20, 7);
        // The pointer difference is the byte offset of pixel (2, 1), applied here to the untouched
        // original, whose constness rules out origin().
        ASSERT_EQ(psBlockToF32P3(type, original.bytes.data() + (pic.origin(2, 1) - pic.bytes.data()), pic.rowBytes,
                                 planes.raw),
                  1);
        HostPicture viaPlanes = pic;
        ASSERT_EQ(f32P3ToPSBlock(planes.raw, type, viaPlanes.origin(2, 1), viaPlanes.rowBytes), 1);
        for (int y = 1; y < 8; ++y)
            for (int i = 2 * pic.samples; i < 22 * pic.samples; ++i) {
                ASSERT_EQ(pic.get(y, i), original.get(y, i)) << y << "," << i;
                ASSERT_EQ(viaPlanes.get(y, i), original.get(y, i)) << y << "," << i;
            }
    }
    for (int type : {7, 8}) {
        HostPicture pic(type, 12, 5, type == 7 ? 255 : 32768);
        const HostPicture original = pic;
        GIMG<float> grey(12, 5);
        ASSERT_EQ(psGrayBlockToF32(type, pic.bytes.data(), pic.rowBytes, grey), 1);
        std::fill(pic.bytes.begin(), pic.bytes.end(), 0);
        ASSERT_EQ(f32ToPSGrayBlock(grey, type, pic.bytes.data(), pic.rowBytes), 1);
        // Whole buffers can be compared, padding included, because the padding is zero both in a
        // new picture and after the fill.
        EXPECT_EQ(pic.bytes, original.bytes);
    }
}

TEST(HostPixels, WritesSaturateAndCapSixteenBitAtFullIntensity) {
    struct Case {
        int type;
        float value;
        int expected;
    } cases[] = {{1, 1.5f, 255},   {3, 1.5f, 32768}, {5, 1.5f, 255}, {6, 1.5f, 32768}, {7, 1.5f, 255},
                 {8, 1.5f, 32768}, {1, -0.2f, 0},    {3, -0.2f, 0},  {8, 1.99f, 32768}};
    // Scaling comes first and the cap second: 1.5 becomes 384 and is stored as 255 in one byte, or
    // becomes 49152 and is stored as 32768 in two. Even 1.99, which gives about 65208 and would
    // fit in sixteen bits, is held at 32768. Negative values become 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        HostPicture pic(c.type, 2, 1, 200);
        pic.set(0, 0, 77);
        const int samples = pic.samples;
        if (samples == 1) {
            GIMG<float> g(2, 1);
            g.roiRow(0)[0] = g.roiRow(0)[1] = c.value;
            ASSERT_EQ(f32ToPSGrayBlock(g, c.type, pic.bytes.data(), pic.rowBytes), 1);
            // The source keeps the scaled but uncapped value: 1.5 is left as 384 or 49152. A
            // caller that needs the normalised floats again must copy them before the write.
            EXPECT_FLOAT_EQ(g.roiRow(0)[0], c.value * (pic.sampleBytes == 1 ? 256.0f : 32768.0f));
            EXPECT_EQ(pic.get(0, 0), c.expected);
            continue;
        }
        IMG3<float> f(2, 1);
        for (int i = 0; i < 6; ++i) f.roiRow(0)[i] = c.value;
        ASSERT_EQ(f32C3ToPSBlock(f, c.type, pic.bytes.data(), pic.rowBytes), 1);
        EXPECT_FLOAT_EQ(f.roiRow(0)[0], c.value * (pic.sampleBytes == 1 ? 256.0f : 32768.0f));
        // In four-sample pixels the colours start at sample 1. Sample 0 is not written, which is
        // why the 77 stored above must survive.
        const int first = samples == 4 ? 1 : 0;
        for (int x = 0; x < 2; ++x)
            for (int s = 0; s < 3; ++s) EXPECT_EQ(pic.get(0, x * samples + first + s), c.expected);
        if (samples == 4) EXPECT_EQ(pic.get(0, 0), 77);
    }
    // Bare plane buffers take their size and steps from the caller.
    std::vector<float> r(4, 1.5f), g(4, 0.5f), b(4, -1.0f);
    float* bufs[3] = {r.data(), g.data(), b.data()};
    // The steps are in bytes: two floats per row make 8. The size gives the block's extent, which
    // a bare pointer cannot carry.
    const int steps[3] = {8, 8, 8}, size[2] = {2, 2};
    HostPicture pic(6, 2, 2, 100);
    ASSERT_EQ(f32P3BufToPSBlock(bufs, steps, size, 6, pic.bytes.data(), pic.rowBytes), 1);
    // Sample 5 of row 1 is the first colour of pixel 1, after the four samples of pixel 0 and the
    // skipped sample. The three planes give 49152 capped to 32768, 0.5 * 32768 = 16384, and a
    // negative value raised to 0.
    EXPECT_EQ(pic.get(1, 5), 32768);
    EXPECT_EQ(pic.get(1, 6), 16384);
    EXPECT_EQ(pic.get(1, 7), 0);
}

TEST(HostPixels, WrongCodesGiveZeroAndTouchNothing) {
    HostPicture pic(1, 4, 4, 255);
    const auto before = pic.bytes;
    IMG3<float> c3(4, 4);
    GIMG<float> grey(4, 4);
    grey.roiRow(0)[0] = 0.25f;
    Planes planes(4, 4);
    EXPECT_EQ(psBlockToF32C3(7, pic.bytes.data(), pic.rowBytes, 0, 0, c3), 0);
    EXPECT_EQ(psGrayBlockToF32(1, pic.bytes.data(), pic.rowBytes, grey), 0);
    EXPECT_FLOAT_EQ(grey.roiRow(0)[0], 0.25f);
    // Code 5 is accepted by the general block reader but refused here, because this edge reader
    // does not take four-sample pixels.
    EXPECT_EQ(psRGBBlockToF32C3Edge(5, pic.bytes.data(), pic.rowBytes, 4, 4, 0, 0, c3), 0);
    EXPECT_EQ(psBlockToF32P3Edge(8, pic.bytes.data(), pic.rowBytes, 4, 4, 0, 0, planes.raw), 0);
    EXPECT_EQ(f32C3ToPSBlock(c3, 7, pic.bytes.data(), pic.rowBytes), 0);
    EXPECT_EQ(f32ToPSGrayBlock(grey, 3, pic.bytes.data(), pic.rowBytes), 0);
    // Since a successful write scales its source in place, the unchanged 0.25 shows that the code
    // is checked before any scaling.
    EXPECT_FLOAT_EQ(grey.roiRow(0)[0], 0.25f);
    EXPECT_EQ(pic.bytes, before);

    GIMG<float>* slots[3] = {nullptr, nullptr, nullptr};
    // A refused code must also leave empty slots empty, so the caller has nothing to free.
    EXPECT_EQ(psBlockToNewF32P3(17, pic.bytes.data(), pic.rowBytes, 4, 4, 0, 0, 4, 4, slots), 0);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[2], nullptr);
}

TEST(HostPixels, NewPlanesAreMadeOrReplacedToTheBlockSize) {
    HostPicture pic(3, 10, 8, 32768);
    auto keep = std::make_unique<GIMG<float>>(4, 3);
    GIMG<float>* kept = keep.get();
    // The slots cover the three cases: an empty one gets a new plane, one already 4 x 3 is kept as
    // the same object, and one of another size ends up at the block size. The slots hold owning
    // raw pointers, hence release() here and the deletes at the end.
    GIMG<float>* slots[3] = {nullptr, keep.release(), new GIMG<float>(5, 5)};
    ASSERT_EQ(psBlockToNewF32P3(3, pic.bytes.data(), pic.rowBytes, 10, 8, 6, 5, 4, 3, slots), 3);
    EXPECT_EQ(slots[1], kept);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(slots[i], nullptr);
        EXPECT_EQ(slots[i]->width, 4);
        EXPECT_EQ(slots[i]->height, 3);
        // The 4 x 3 block at (6, 5) ends exactly at the picture's last pixel, so its element (3,
        // 2) is host pixel (9, 7).
        EXPECT_FLOAT_EQ(slots[i]->roiRow(2)[3], (float(pic.get(7, 9 * 3 + i)) + 0.49f) / 32768.0f);
    }
    for (GIMG<float>* p : slots) delete p;
}

// A 16 x 16 block at (W - 10, H - 12): the overhang repeats the last inside
// column and row; the corner holds inside pixel (9, 11).
TEST(HostPixels, EdgeBlockAtThePicturesCorner) {
    HostPicture pic(1, 30, 25, 255);
    const int x0 = 20, y0 = 13;
    auto expected = [&](int c, int x, int y) {
        // Clamping models the repeated border: block pixel (15, 15) maps to host pixel (20 + 9, 13
        // + 11) = (29, 24), the picture's last one.
        const int hx = x0 + std::min(x, 9), hy = y0 + std::min(y, 11);
        return float(pic.get(hy, hx * 3 + c));
    };
    IMG3<float> c3(16, 16);
    Planes withOffset(16, 16), withoutOffset(16, 16);
    ASSERT_EQ(psRGBBlockToF32C3Edge(1, pic.bytes.data(), pic.rowBytes, 30, 25, x0, y0, c3), 1);
    ASSERT_EQ(psRGBBlockToF32P3Edge(1, pic.bytes.data(), pic.rowBytes, 30, 25, x0, y0, withOffset.raw), 1);
    ASSERT_EQ(psBlockToF32P3Edge(1, pic.bytes.data(), pic.rowBytes, 30, 25, x0, y0, withoutOffset.raw), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) {
                const float withOff = (expected(c, x, y) + 0.49f) / 256.0f;
                ASSERT_FLOAT_EQ(c3.roiRow(y)[3 * x + c], withOff) << x << "," << y;
                ASSERT_FLOAT_EQ(withOffset.raw[c]->roiRow(y)[x], withOff);
                // This reader divides without adding 0.49, unlike the two RGB edge readers above.
                // The grey edge reader below leaves the offset out as well, so their results are
                // not interchangeable.
                ASSERT_FLOAT_EQ(withoutOffset.raw[c]->roiRow(y)[x], expected(c, x, y) / 256.0f);
            }
    HostPicture grey(8, 30, 25, 32768);
    GIMG<float> g(16, 16);
    ASSERT_EQ(psGrayBlockToF32Edge(8, grey.bytes.data(), grey.rowBytes, 30, 25, x0, y0, g), 1);
    EXPECT_FLOAT_EQ(g.roiRow(15)[15], float(grey.get(24, 29)) / 32768.0f);
    EXPECT_FLOAT_EQ(g.roiRow(3)[12], float(grey.get(16, 29)) / 32768.0f);
    // A block corner outside the picture reads nothing.
    EXPECT_EQ(psGrayBlockToF32Edge(8, grey.bytes.data(), grey.rowBytes, 30, 25, 30, 0, g), 0);
}

TEST(HostPixels, SmallRoutines) {
    EXPECT_EQ(remapPSImageType(16), CV_8UC1);
    EXPECT_EQ(remapPSImageType(17), CV_8UC3);
    EXPECT_EQ(remapPSImageType(32), CV_16UC1);
    EXPECT_EQ(remapPSImageType(33), CV_16UC3);
    // Codes outside the four handled ones fall back to the single-channel eight-bit type instead
    // of reporting an error.
    EXPECT_EQ(remapPSImageType(18), CV_8UC1);
    EXPECT_EQ(remapPSImageType(34), CV_8UC1);
    const int bytes[][2] = {{1, 3}, {3, 6}, {5, 4}, {6, 8}, {7, 0}, {8, 0}, {17, 0}};
    for (const auto& b : bytes) EXPECT_EQ(psBytesPerPixel(b[0]), b[1]) << b[0];
    EXPECT_EQ(roundUp16(32), 32);
    EXPECT_EQ(roundUp16(33), 48);
    EXPECT_EQ(roundUpEven(6), 6);
    EXPECT_EQ(roundUpEven(7), 8);
    EXPECT_EQ(probeF32C3Images(64, 64, 20), 1);
    EXPECT_EQ(probeF32C3Images(64, 64, 0), 1);
}

TEST(HostPixels, BlockLayoutTables) {
    struct Case {
        int length, nominal;
        float fraction;
        int overlap, count, size, step;
    };
    // The blocks must cover the length: (count - 1) * step + size is at least length. For 1000
    // this gives 4 * 187 + 256 = 1004, for 5000 it gives 10 * 449 + 512 = 5002. A single block is
    // the length rounded up to a multiple of 16, so 100 gives 112.
    const Case sixteen[] = {{100, 256, 0.1f, 0, 1, 112, 112},
                            {384, 256, 0.1f, 0, 2, 224, 192},
                            {460, 256, 0.1f, 0, 2, 256, 240},
                            {1000, 256, 0.1f, 0, 5, 256, 187},
                            {5000, 512, 0.1f, 0, 11, 512, 449}};
    for (const Case& c : sixteen) {
        int size = 0, step = 0;
        EXPECT_EQ(blockLayout16(c.length, c.nominal, c.fraction, &size, &step), c.count) << c.length;
        EXPECT_EQ(size, c.size) << c.length;
        if (c.count > 1) EXPECT_EQ(step, c.step) << c.length;
    }
    // With several blocks the step is the size less the overlap: 234 - 16 = 218 for length 640,
    // where 2 * 218 + 234 = 670 covers it. A length taken as one block has a step equal to its
    // size, with no overlap subtracted.
    const Case even[] = {{300, 256, 0, 16, 1, 300, 300},
                         {320, 256, 0, 16, 2, 176, 160},
                         {640, 256, 0, 16, 3, 234, 218},
                         {1000, 256, 0, 16, 4, 270, 254}};
    for (const Case& c : even) {
        int size = 0, step = 0;
        EXPECT_EQ(blockLayoutEven(c.length, c.nominal, c.overlap, &size, &step), c.count) << c.length;
        EXPECT_EQ(size, c.size) << c.length;
        EXPECT_EQ(step, c.step) << c.length;
    }
}

}  // namespace
