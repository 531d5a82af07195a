// The form of the page the file mode edits (the file's first page), and the
// kinds of page the editor can write back whole: 8- or 16-bit RGB or grey,
// with or without one alpha sample, samples interleaved, in strips or tiles,
// with a lossless compression libtiff can both read and write.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include <tiffio.h>

struct KvTiffPageForm {
    uint32_t width = 0;  // as stored
    uint32_t height = 0;
    uint16_t bitsPerSample = 8;  // 8 or 16
    uint16_t colourSamples = 3;  // 1 grey, 3 RGB
    bool hasAlpha = false;       // one extra sample after the colours
    uint16_t orientation = ORIENTATION_TOPLEFT;
    bool tiled = false;
    uint32_t tileWidth = 0, tileLength = 0;  // tiled pages
    uint32_t rowsPerStrip = 0;               // striped pages

    int samplesPerPixel() const { return colourSamples + (hasAlpha ? 1 : 0); }
    int bytesPerSample() const { return bitsPerSample / 8; }
    // The orientations 5 to 8 show the stored columns as rows.
    bool transposed() const { return orientation >= ORIENTATION_LEFTTOP; }
    uint32_t displayWidth() const { return transposed() ? height : width; }
    uint32_t displayHeight() const { return transposed() ? width : height; }
};

// The form of the current directory. Throws KvTextError saying, for the
// user, why a page of another kind cannot be edited and kept whole.
KvTiffPageForm tiffPageFormOf(TIFF* tif, const std::string& path);

// Where stored pixel (column, row) appears on screen: display = origin +
// column * alongRow + row * acrossRows, each a step in display x and y.
struct KvDisplayPlacement {
    int originX = 0, originY = 0;
    int alongRowX = 1, alongRowY = 0;
    int acrossRowsX = 0, acrossRowsY = 1;
};
KvDisplayPlacement displayPlacementOf(const KvTiffPageForm& form);

// One stored strip or tile: its index, its top-left stored pixel, the
// pixels of it inside the picture, and its row length in pixels (a tile's
// width; the picture's width for a strip).
struct KvTiffChunk {
    uint32_t index = 0;
    uint32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    uint32_t rowPixels = 0;
};

// Calls visit(chunk) for every strip or tile of the page, in file order;
// stops early when visit returns false.
template <typename Visit>
bool forEachChunk(TIFF* tif, const KvTiffPageForm& form, Visit visit) {
    if (form.tiled) {
        for (uint32_t y = 0; y < form.height; y += form.tileLength)
            for (uint32_t x = 0; x < form.width; x += form.tileWidth) {
                KvTiffChunk chunk;
                chunk.index = TIFFComputeTile(tif, x, y, 0, 0);
                chunk.x = x;
                chunk.y = y;
                chunk.width = std::min(form.tileWidth, form.width - x);
                chunk.height = std::min(form.tileLength, form.height - y);
                chunk.rowPixels = form.tileWidth;
                if (!visit(chunk)) return false;
            }
        return true;
    }
    uint32_t index = 0;
    for (uint32_t y = 0; y < form.height; y += form.rowsPerStrip, ++index) {
        KvTiffChunk chunk;
        chunk.index = index;
        chunk.y = y;
        chunk.width = form.width;
        chunk.height = std::min(form.rowsPerStrip, form.height - y);
        chunk.rowPixels = form.width;
        if (!visit(chunk)) return false;
    }
    return true;
}

// A stored sample as the 8-bit value the editor shows (16-bit rounded).
inline uint8_t eightBitOf(uint8_t v) { return v; }
inline uint8_t eightBitOf(uint16_t v) { return uint8_t((uint32_t(v) * 255u + 32767u) / 65535u); }
