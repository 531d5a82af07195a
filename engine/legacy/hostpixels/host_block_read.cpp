/*
 * Turns blocks of interleaved host pixels into float images, either three-channel, three separate
 * planes or one grey plane. Each public reader looks up the layout of the pixel type first and
 * gives up before touching the destination if there is none. It then converts the integer samples
 * to float unscaled and lets scaleRead bring them to the engine's range. The edge readers convert
 * only the part inside the host picture and fill the rest of the region from it, two of them
 * before the scaling and two after it.
 */
#include "legacy/hostpixels/host_block_read.h"

#include <algorithm>
#include <cstring>

#include "legacy/borders/replicate_border.h"
#include "legacy/hostpixels/host_pixel_layout.h"
#include "platform/primitives/arith_32f.h"
#include "platform/primitives/arith_const.h"
#include "platform/primitives/channel_copy_cn.h"
#include "platform/primitives/convert_32f.h"

namespace kvlegacy {
namespace {

// The reading offset keeps a sample written back unchanged: v + 0.49
// rounds to v.
constexpr float kReadOffset = 0.49f;

// A borrowed view of host memory. The origin is the block's own top-left pixel, rowBytes is the
// distance between rows in bytes for both sample widths, and size counts the pixels to read, which
// for edge readers can be fewer than the destination holds.
struct HostBlock {
    const uchar* origin;
    int rowBytes;
    kvp::Size size;
};

const uchar* pixelAt(const uchar* data, int rowBytes, int x, int y, const HostPixelLayout& layout) {
    return data + ptrdiff_t(y) * rowBytes + ptrdiff_t(x) * layout.bytesPerPixel();
}

void convertSamples(const uchar* src, int srcStep, int sampleBytes, float* dst, int dstStep, kvp::Size size,
                    int channels) {
    if (sampleBytes == 1) kvp::convert8u32fCn(src, srcStep, dst, dstStep, size, channels);
    else kvp::convert16u32fCn(reinterpret_cast<const uint16_t*>(src), srcStep, dst, dstStep, size, channels);
}

// One colour sample of every host pixel into a one-channel integer plane.
template <typename S>
void sampleIntoPlane(const HostBlock& b, const HostPixelLayout& layout, int i, GIMG<S>& plane) {
    // The offset counts samples, not bytes, hence the cast before the addition. With four samples
    // per pixel and the first colour at sample 1, i = 2 reads samples 3, 7, 11 and so on along the
    // row.
    const auto* first = reinterpret_cast<const S*>(b.origin) + layout.firstColourSample + i;
    if constexpr (sizeof(S) == 1)
        kvp::copy8uCnC1(first, b.rowBytes, layout.samplesPerPixel, plane.roi, plane.step, b.size);
    else kvp::copy16uCnC1(first, b.rowBytes, layout.samplesPerPixel, plane.roi, plane.step, b.size);
}

template <typename S>
void samplesIntoPlanes(const HostBlock& b, const HostPixelLayout& layout, float* const planes[3], const int steps[3]) {
    // One integer plane serves the three channels in turn, so each has to be converted before the
    // next is gathered.
    GIMG<S> plane(b.size.width, b.size.height);
    for (int i = 0; i < 3; ++i) {
        sampleIntoPlane(b, layout, i, plane);
        convertSamples(reinterpret_cast<const uchar*>(plane.roi), plane.step, sizeof(S), planes[i], steps[i], b.size,
                       1);
    }
}

// Four-sample pixels gather R, G, B into a three-channel work image first.
template <typename S>
void fourSamplesIntoC3(const HostBlock& b, const HostPixelLayout& layout, IMG3<float>& dst) {
    // Gathering in integers drops the fourth sample, after which a single conversion call fills
    // the interleaved float image.
    IMG3<S> rgb(b.size.width, b.size.height);
    GIMG<S> plane(b.size.width, b.size.height);
    for (int i = 0; i < 3; ++i) {
        sampleIntoPlane(b, layout, i, plane);
        if constexpr (sizeof(S) == 1) kvp::copy8uC1Cn(plane.roi, plane.step, rgb.roi + i, rgb.step, 3, b.size);
        else kvp::copy16uC1Cn(plane.roi, plane.step, rgb.roi + i, rgb.step, 3, b.size);
    }
    convertSamples(reinterpret_cast<const uchar*>(rgb.roi), rgb.step, sizeof(S), dst.roi, dst.step, b.size, 3);
}

void readIntoC3(const HostBlock& b, const HostPixelLayout& layout, IMG3<float>& dst) {
    // Three-sample pixels already have the destination's interleaving, so they are converted in
    // place of being gathered, starting at the origin itself without firstColourSample.
    if (layout.samplesPerPixel == 3)
        convertSamples(b.origin, b.rowBytes, layout.sampleBytes, dst.roi, dst.step, b.size, 3);
    else if (layout.sixteenBit()) fourSamplesIntoC3<ushort>(b, layout, dst);
    else fourSamplesIntoC3<uchar>(b, layout, dst);
}

void readIntoPlanes(const HostBlock& b, const HostPixelLayout& layout, GIMG<float>* const planes[3]) {
    // The one block size applies to the three planes, so planes 1 and 2 need a region at least as
    // large as the block.
    float* const rows[3] = {planes[0]->roi, planes[1]->roi, planes[2]->roi};
    const int steps[3] = {planes[0]->step, planes[1]->step, planes[2]->step};
    if (layout.sixteenBit()) samplesIntoPlanes<ushort>(b, layout, rows, steps);
    else samplesIntoPlanes<uchar>(b, layout, rows, steps);
}

template <int N>
void scaleRead(IMG<float, N>& img, const HostPixelLayout& layout, bool withOffset) {
    // Interleaved channels are handled as one wide row of single samples, so the same one-channel
    // calls serve N = 1 and N = 3.
    const kvp::Size samples{img.roiWidth * N, img.roiHeight};
    const float s = layout.scale();
    img.status = kvp::mulC32fInPlace(s, img.roi, img.step, samples);
    // Added after the scaling, so the offset is scaled as well: an 8-bit 200 becomes 200 / 256 +
    // 0.49 / 256 = 0.78316.
    if (withOffset) img.status = kvp::addC32fInPlace(kReadOffset * s, img.roi, img.step, samples);
}

kvp::Size regionOf(const IMG<float, 1>& img) { return {img.roiWidth, img.roiHeight}; }
kvp::Size regionOf(const IMG<float, 3>& img) { return {img.roiWidth, img.roiHeight}; }

// The part of a block at (x, y) that lies in the host picture; empty when
// the block's corner lies outside it.
kvp::Size insidePart(kvp::Size block, int hostWidth, int hostHeight, int x, int y) {
    if (x < 0 || y < 0 || x >= hostWidth || y >= hostHeight) return {0, 0};
    // A block 64 wide at x = 100 in a picture 140 wide overhangs by 24 and keeps 40. Since the
    // corner lies inside, at least one column and one row remain, which fillOverhang needs for its
    // last column and row.
    return {block.width - std::max(0, x + block.width - hostWidth),
            block.height - std::max(0, y + block.height - hostHeight)};
}

// The overhang right of and below the inside part repeats its last column
// and row.
void fillOverhang(float* roi, int step, kvp::Size block, kvp::Size inside) {
    const size_t rowBytes = size_t(block.width) * sizeof(float);
    // The step is in bytes, so the row address is computed on a byte pointer.
    auto row = [&](int y) { return reinterpret_cast<float*>(reinterpret_cast<uchar*>(roi) + ptrdiff_t(y) * step); };
    for (int y = 0; y < inside.height; ++y)
        std::fill(row(y) + inside.width, row(y) + block.width, row(y)[inside.width - 1]);
    // Runs after the columns are filled, so the copied row is complete and the corner below and to
    // the right gets the last inside pixel. Only the region's width is copied, leaving memory
    // beyond it alone.
    for (int y = inside.height; y < block.height; ++y) std::memcpy(row(y), row(inside.height - 1), rowBytes);
}

bool planesGiven(GIMG<float>* const planes[3]) { return planes && planes[0] && planes[1] && planes[2]; }

}  // namespace

int psBlockToF32C3(int type, const uchar* data, int rowBytes, int x, int y, IMG3<float>& dst) {
    const auto layout = colourLayout(type);
    if (!layout) return 0;
    readIntoC3({pixelAt(data, rowBytes, x, y, *layout), rowBytes, regionOf(dst)}, *layout, dst);
    scaleRead(dst, *layout, true);
    return 1;
}

int psBlockToF32P3(int type, const uchar* origin, int rowBytes, GIMG<float>* planes[3]) {
    const auto layout = colourLayout(type);
    if (!layout || !planesGiven(planes)) return 0;
    // Plane 0 alone sets the block size here; scaleRead then goes by each plane's own region.
    readIntoPlanes({origin, rowBytes, regionOf(*planes[0])}, *layout, planes);
    for (int i = 0; i < 3; ++i) scaleRead(*planes[i], *layout, true);
    return 1;
}

int psGrayBlockToF32(int type, const uchar* origin, int rowBytes, GIMG<float>& dst) {
    const auto layout = greyLayout(type);
    if (!layout) return 0;
    // Grey pixels need no gathering, so the host rows convert straight into the plane.
    convertSamples(origin, rowBytes, layout->sampleBytes, dst.roi, dst.step, regionOf(dst), 1);
    scaleRead(dst, *layout, true);
    return 1;
}

int psRGBBlockToF32C3Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                          IMG3<float>& dst) {
    const auto layout = colourLayout(type);
    if (!layout || layout->samplesPerPixel != 3) return 0;
    const kvp::Size block = regionOf(dst), inside = insidePart(block, hostWidth, hostHeight, x, y);
    // Tested before the read, so a block whose corner is off the picture leaves the destination as
    // it was.
    if (kvp::isEmpty(inside)) return 0;
    readIntoC3({pixelAt(data, rowBytes, x, y, *layout), rowBytes, inside}, *layout, dst);
    // Left and top borders are 0 because the corner is inside. The border is filled with unscaled
    // values, so it must come before scaleRead, which covers the whole region and scales inside
    // and overhang alike, once each.
    replicateBorder(dst, 0, 0, block.width - inside.width, block.height - inside.height);
    scaleRead(dst, *layout, true);
    return 1;
}

int psRGBBlockToF32P3Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                          GIMG<float>* planes[3]) {
    const auto layout = colourLayout(type);
    if (!layout || layout->samplesPerPixel != 3 || !planesGiven(planes)) return 0;
    const kvp::Size block = regionOf(*planes[0]), inside = insidePart(block, hostWidth, hostHeight, x, y);
    if (kvp::isEmpty(inside)) return 0;
    readIntoPlanes({pixelAt(data, rowBytes, x, y, *layout), rowBytes, inside}, *layout, planes);
    for (int i = 0; i < 3; ++i) {
        // As in the three-channel reader, the unscaled border has to be in place before the whole
        // plane is scaled.
        replicateBorder(*planes[i], 0, 0, block.width - inside.width, block.height - inside.height);
        scaleRead(*planes[i], *layout, true);
    }
    return 1;
}

int psBlockToF32P3Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                       GIMG<float>* planes[3]) {
    const auto layout = colourLayout(type);
    if (!layout || !planesGiven(planes)) return 0;
    const kvp::Size block = regionOf(*planes[0]), inside = insidePart(block, hostWidth, hostHeight, x, y);
    if (kvp::isEmpty(inside)) return 0;
    readIntoPlanes({pixelAt(data, rowBytes, x, y, *layout), rowBytes, inside}, *layout, planes);
    for (int i = 0; i < 3; ++i) {
        // The scaling also runs over the overhang, which holds no picture data yet; fillOverhang
        // then overwrites it with finished values, so these are not scaled a second time.
        scaleRead(*planes[i], *layout, false);
        fillOverhang(planes[i]->roi, planes[i]->step, block, inside);
    }
    return 1;
}

int psGrayBlockToF32Edge(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y,
                         GIMG<float>& dst) {
    const auto layout = greyLayout(type);
    if (!layout) return 0;
    const kvp::Size block = regionOf(dst), inside = insidePart(block, hostWidth, hostHeight, x, y);
    if (kvp::isEmpty(inside)) return 0;
    // Only the inside part is converted, so no host memory past the picture's right or bottom edge
    // is read.
    convertSamples(pixelAt(data, rowBytes, x, y, *layout), rowBytes, layout->sampleBytes, dst.roi, dst.step, inside, 1);
    scaleRead(dst, *layout, false);
    fillOverhang(dst.roi, dst.step, block, inside);
    return 1;
}

// The block must lie inside the host picture, because the reading goes through psBlockToF32P3,
// which does not clip. Planes that already have the wanted size are reused, so repeated calls with
// the same slots allocate nothing new for them.
int psBlockToNewF32P3(int type, const uchar* data, int rowBytes, int hostWidth, int hostHeight, int x, int y, int width,
                      int height, GIMG<float>* planes[3]) {
    const auto layout = colourLayout(type);
    // An unlisted type used to report three planes it never filled.
    if (!layout || !planes) return 0;
    for (int i = 0; i < 3; ++i) {
        if (planes[i] && (planes[i]->width != width || planes[i]->height != height)) {
            // The slot is emptied before the new plane is created, so a failed allocation cannot
            // leave the caller owning a deleted one.
            delete planes[i];
            planes[i] = nullptr;
        }
        if (!planes[i]) planes[i] = new GIMG<float>(width, height);
    }
    // The result needs no check: the type and the three planes, its only grounds for refusing, are
    // settled by now.
    psBlockToF32P3(type, pixelAt(data, rowBytes, x, y, *layout), rowBytes, planes);
    return 3;
}

}  // namespace kvlegacy
