/*
 * Copies or fills the border bands of an image, and copies a float image into one of another size.
 * The typed entry points pass raw pointers, byte steps and a pixel size to shared helpers, which
 * work out addresses in bytes and skip empty bands. The frame and band copies take their size from
 * the source alone, so the destination must be at least as large.
 */
#include "legacy/borders/frame_copy.h"

#include <algorithm>

#include "legacy/borders/replicate_border.h"

namespace {

const uint8_t* at(const void* origin, int step, int x, int y, int pixelBytes) {
    // step counts bytes, so the arithmetic runs on a byte pointer. Widening y before the
    // multiplication keeps large offsets out of int range: 40000 rows of 60000 bytes come to 2.4
    // billion.
    return static_cast<const uint8_t*>(origin) + ptrdiff_t(y) * step + ptrdiff_t(x) * pixelBytes;
}

uint8_t* at(void* origin, int step, int x, int y, int pixelBytes) {
    return static_cast<uint8_t*>(origin) + ptrdiff_t(y) * step + ptrdiff_t(x) * pixelBytes;
}

// One band, when it is not empty.
void copyBand(const void* src, int srcStep, void* dst, int dstStep, int x, int y, int w, int h, int pixelBytes) {
    if (w <= 0 || h <= 0) return;
    kvp::copyPlane(at(src, srcStep, x, y, pixelBytes), srcStep, at(dst, dstStep, x, y, pixelBytes), dstStep, {w, h},
                   pixelBytes);
}

void copyFrame16(const void* src, int srcStep, void* dst, int dstStep, int width, int height, int bandWidth,
                 int bandHeight) {
    // Samples are moved as two-byte units with no arithmetic, which is why signed and unsigned
    // images can share this function.
    copyBand(src, srcStep, dst, dstStep, 0, 0, width, bandHeight, 2);
    copyBand(src, srcStep, dst, dstStep, 0, height - bandHeight, width, bandHeight, 2);
    // The side bands run the full height, so the corners are copied twice with the same values,
    // which does no harm as long as source and destination do not overlap.
    copyBand(src, srcStep, dst, dstStep, 0, 0, bandWidth, height, 2);
    copyBand(src, srcStep, dst, dstStep, width - bandWidth, 0, bandWidth, height, 2);
}

int copyExtend32f(const float* src, int srcStep, int srcWidth, int srcHeight, float* dst, int dstStep, int dstWidth,
                  int dstHeight) {
    // The smaller size on each axis is copied, so a smaller destination gets the top left part.
    // For a source 10 wide and a destination 12 wide, 10 columns are copied and extraCols is 2.
    copyBand(src, srcStep, dst, dstStep, 0, 0, std::min(srcWidth, dstWidth), std::min(srcHeight, dstHeight), 4);
    // Bottom rows first, over the full destination width, then the columns
    // over every row: the new corner repeats the source's last pixel.
    const int extraRows = std::max(0, dstHeight - srcHeight), extraCols = std::max(0, dstWidth - srcWidth);
    kvlegacy::replicateBorder_32f_C1(dst, dstStep, dstWidth, dstHeight, 0, extraRows, 0, extraCols);
    return 1;
}

}  // namespace

int copyExtendTo(const IMG<float, 1>& source, IMG<float, 1>& destination) {
    return copyExtend32f(source.roi, source.step, source.width, source.height, destination.roi, destination.step,
                         destination.width, destination.height);
}

void copyFrameTo(const IMG<ushort, 1>& source, IMG<ushort, 1>& destination, int bandWidth, int bandHeight) {
    copyFrame16(source.roi, source.step, destination.roi, destination.step, source.width, source.height, bandWidth,
                bandHeight);
}

void copyFrameTo(const IMG<short, 1>& source, IMG<short, 1>& destination, int bandWidth, int bandHeight) {
    copyFrame16(source.roi, source.step, destination.roi, destination.step, source.width, source.height, bandWidth,
                bandHeight);
}

void setFrame(IMG<uchar, 1>& image, uchar value, int bandWidth, int bandHeight) {
    auto fill = [&](int x, int y, int w, int h) {
        // Each fill that runs replaces status, so afterwards it holds the result of the last band
        // that was not empty.
        if (w > 0 && h > 0) image.status = kvp::set8u(value, image.roiRow(y) + x, image.step, {w, h});
    };
    fill(0, 0, image.width, bandHeight);
    fill(0, image.height - bandHeight, image.width, bandHeight);
    fill(0, 0, bandWidth, image.height);
    fill(image.width - bandWidth, 0, bandWidth, image.height);
}

namespace kvlegacy {

void copyFrame_16s(const short* source, int sourceStep, short* destination, int destinationStep, int width, int height,
                   int bandWidth, int bandHeight) {
    copyFrame16(source, sourceStep, destination, destinationStep, width, height, bandWidth, bandHeight);
}

void copyBands_32f(const IMG<float, 1>& source, IMG<float, 1>& destination, int top, int bottom, int left, int right) {
    const int w = source.width, h = source.height;
    copyBand(source.roi, source.step, destination.roi, destination.step, 0, 0, w, top, 4);
    copyBand(source.roi, source.step, destination.roi, destination.step, 0, h - bottom, w, bottom, 4);
    copyBand(source.roi, source.step, destination.roi, destination.step, 0, 0, left, h, 4);
    // Unlike the frame copies, each side has its own thickness, and 0 leaves that side out. With w
    // 100 and right 4 the band starts at column 96.
    copyBand(source.roi, source.step, destination.roi, destination.step, w - right, 0, right, h, 4);
}

}  // namespace kvlegacy
