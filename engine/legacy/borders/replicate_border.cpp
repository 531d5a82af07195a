/*
 * Fills the outer bands of a pixel buffer in place with copies of the nearest row or column inside
 * them. The entry points map the pixel size in bytes onto a template instance, whose replicator
 * runs a row pass and then a column pass. Opposite bands must leave at least one row and one
 * column between them, because that is where the copies read.
 */
#include "legacy/borders/replicate_border.h"

#include <cstring>

namespace {

template <int PixelBytes>
struct BorderReplicator {
    uint8_t* origin;
    int step, width, height;

    // step counts bytes; widening to ptrdiff_t before the product keeps large offsets from
    // overflowing int.
    uint8_t* row(int y) const { return origin + ptrdiff_t(y) * step; }
    void copyRow(int from, int to) const { std::memcpy(row(to), row(from), size_t(width) * PixelBytes); }
    static void copyPixel(uint8_t* r, int from, int to) {
        std::memcpy(r + ptrdiff_t(to) * PixelBytes, r + ptrdiff_t(from) * PixelBytes, PixelBytes);
    }

    void run(int left, int top, int right, int bottom) const {
        if (height <= 0) return;
        for (int y = 0; y < top; ++y) copyRow(top, y);
        // With height 10 and bottom 2 the source is row 7, copied to rows 8 and 9.
        for (int k = 0; k < bottom; ++k) copyRow(height - bottom - 1, height - bottom + k);
        // Band rows are included and must already be filled: this pass overwrites their corners,
        // which the row pass took from columns not yet replicated.
        for (int y = 0; y < height; ++y) {
            uint8_t* r = row(y);
            for (int x = 0; x < left; ++x) copyPixel(r, left, x);
            for (int x = width - right; x < width; ++x) copyPixel(r, width - right - 1, x);
        }
    }
};

template <int PixelBytes>
void replicate(void* origin, int step, int width, int height, int left, int top, int right, int bottom) {
    BorderReplicator<PixelBytes>{static_cast<uint8_t*>(origin), step, width, height}.run(left, top, right, bottom);
}

}  // namespace

namespace kvlegacy {

void replicateBorderPixels(void* roi, int step, int pixelBytes, int width, int height, int left, int top, int right,
                           int bottom) {
    switch (pixelBytes) {
    case 1: replicate<1>(roi, step, width, height, left, top, right, bottom); break;
    case 2: replicate<2>(roi, step, width, height, left, top, right, bottom); break;
    case 3: replicate<3>(roi, step, width, height, left, top, right, bottom); break;
    case 4: replicate<4>(roi, step, width, height, left, top, right, bottom); break;
    case 6: replicate<6>(roi, step, width, height, left, top, right, bottom); break;
    case 12: replicate<12>(roi, step, width, height, left, top, right, bottom); break;
    // An unlisted pixel size leaves the buffer untouched.
    default: break;
    }
}

void replicateBorder_32f_C1(float* buffer, int step, int width, int height, int top, int bottom, int left, int right) {
    // The band order changes here, from top, bottom, left, right to left, top, right, bottom.
    replicate<4>(buffer, step, width, height, left, top, right, bottom);
}

void replicateBorder_8u_C1(uchar* buffer, int step, int width, int height, int top, int bottom, int left, int right) {
    replicate<1>(buffer, step, width, height, left, top, right, bottom);
}

void replicateBorder_8u_C3(uchar* buffer, int step, int width, int height, int top, int bottom, int left, int right) {
    replicate<3>(buffer, step, width, height, left, top, right, bottom);
}

}  // namespace kvlegacy
