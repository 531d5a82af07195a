/*
 * Turns a TIFF page into an opaque picture, one strip or tile at a time through a single reused
 * buffer. For each chunk decodeTiffPage decodes, checks the byte count and hands the rows to
 * showRow. Orientation needs no separate pass: rowWalkOf turns a stored row into a start offset
 * and a byte step in the upright picture, and showRow follows that step.
 */
#include "app/tiff_picture_reader.h"

#include <vector>

namespace {

QRgb opaque(uint8_t r, uint8_t g, uint8_t b) { return 0xff000000u | (QRgb(r) << 16) | (QRgb(g) << 8) | QRgb(b); }

// step may be negative or a whole display line, so one loop serves every orientation. A stored
// alpha sample is stepped over, not read.
template <typename Sample>
void showRow(const Sample* stored, uint32_t count, int samplesPerPixel, bool grey, uchar* display, ptrdiff_t step) {
    for (uint32_t i = 0; i < count; ++i, stored += samplesPerPixel, display += step) {
        const uint8_t r = eightBitOf(stored[0]);
        const QRgb pixel = grey ? opaque(r, r, r) : opaque(r, eightBitOf(stored[1]), eightBitOf(stored[2]));
        *reinterpret_cast<QRgb*>(display) = pixel;
    }
}

tmsize_t chunkBufferSize(TIFF* tif, const KvTiffPageForm& form) {
    return form.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
}

tmsize_t decodeChunk(TIFF* tif, const KvTiffPageForm& form, const KvTiffChunk& chunk, std::vector<uint8_t>& buffer) {
    const tmsize_t size = tmsize_t(buffer.size());
    return form.tiled ? TIFFReadEncodedTile(tif, chunk.index, buffer.data(), size)
                      : TIFFReadEncodedStrip(tif, chunk.index, buffer.data(), size);
}

}  // namespace

// With origin (99, 0), alongRow (-1, 0), acrossRows (0, 1), 400 bytes a line and 4 a pixel, column
// 10 of row 2 starts at 2 * 400 + 89 * 4 = 1156 and steps by -4. The casts to ptrdiff_t come
// before the products because an unsigned column times -1 would wrap.
KvRowWalk rowWalkOf(const KvDisplayPlacement& place, uint32_t column, uint32_t row, qsizetype bytesPerLine,
                    int bytesPerPixel) {
    const ptrdiff_t x = place.originX + ptrdiff_t(column) * place.alongRowX + ptrdiff_t(row) * place.acrossRowsX;
    const ptrdiff_t y = place.originY + ptrdiff_t(column) * place.alongRowY + ptrdiff_t(row) * place.acrossRowsY;
    return {y * bytesPerLine + x * bytesPerPixel, place.alongRowY * bytesPerLine + place.alongRowX * bytesPerPixel};
}

QImage decodeTiffPage(TIFF* tif, const KvTiffPageForm& form, std::string* why) {
    const tmsize_t bufferSize = chunkBufferSize(tif, form);
    if (bufferSize <= 0) {
        *why = "its strips or tiles have no size";
        return {};
    }
    QImage picture(int(form.displayWidth()), int(form.displayHeight()), QImage::Format_ARGB32);
    if (picture.isNull()) return {};
    std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
    const KvDisplayPlacement place = displayPlacementOf(form);
    const int spp = form.samplesPerPixel();
    const size_t rowBytes = size_t(spp) * form.bytesPerSample();
    uchar* bits = picture.bits();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    const bool grey = form.colourSamples == 1;
    const bool complete = forEachChunk(tif, form, [&](const KvTiffChunk& chunk) {
        const tmsize_t got = decodeChunk(tif, form, chunk, buffer);
        // The last row counts only up to the picture's edge: 3 rows of 10 pixels in a
        // 16-pixel-wide tile at 3 bytes a pixel need 2 * 48 + 30 = 126 bytes.
        const size_t needed = (size_t(chunk.height) - 1) * chunk.rowPixels * rowBytes + chunk.width * rowBytes;
        if (got < 0 || size_t(got) < needed) return false;
        for (uint32_t r = 0; r < chunk.height; ++r) {
            const uint8_t* stored = buffer.data() + size_t(r) * chunk.rowPixels * rowBytes;
            const KvRowWalk walk = rowWalkOf(place, chunk.x, chunk.y + r, bytesPerLine, 4);
            if (form.bitsPerSample == 8) showRow(stored, chunk.width, spp, grey, bits + walk.start, walk.step);
            else
                showRow(reinterpret_cast<const uint16_t*>(stored), chunk.width, spp, grey, bits + walk.start,
                        walk.step);
        }
        return true;
    });
    if (!complete) {
        *why = "a strip or tile cannot be decoded";
        return {};
    }
    return picture;
}
