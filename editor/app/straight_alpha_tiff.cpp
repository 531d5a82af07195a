/*
 * Reads one narrow kind of TIFF line by line into an ARGB image and answers everything else with a
 * null image. The tags are checked before any pixel is read, so the loop can count on four
 * interleaved bytes per pixel, top row first.
 */
#include "app/straight_alpha_tiff.h"

#include <QFile>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace {

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

template <typename T>
T fieldOr(TIFF* tif, ttag_t tag, T fallback) {
    T value = fallback;
    return TIFFGetFieldDefaulted(tif, tag, &value) == 1 ? value : fallback;
}

// Exactly one extra sample, marked unassociated, is required; associated alpha would mean colours
// already multiplied. Bit depth, sample count and layout fall back to 0, which fails the test,
// while a missing orientation counts as top left.
bool isStraightRgba8(TIFF* tif) {
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) != 1 || extraCount != 1 ||
        extra[0] != EXTRASAMPLE_UNASSALPHA)
        return false;
    uint16_t photometric = 0;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1 || photometric != PHOTOMETRIC_RGB) return false;
    return fieldOr<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 0) == 8 &&
           fieldOr<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 0) == 4 &&
           fieldOr<uint16_t>(tif, TIFFTAG_PLANARCONFIG, 0) == PLANARCONFIG_CONTIG &&
           fieldOr<uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == ORIENTATION_TOPLEFT &&
           !TIFFIsTiled(tif);
}

}  // namespace

QImage readStraightAlphaTiff(const QString& path) {
    TiffFile tif(TIFFOpen(QFile::encodeName(path).constData(), "r"));
    if (!tif || !isStraightRgba8(tif.get())) return {};
    uint32_t width = 0, height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // The loop reads width * 4 bytes from each line, so a 100-pixel row needs a scanline of at
    // least 400.
    if (width == 0 || height == 0 || TIFFScanlineSize(tif.get()) < tmsize_t(width) * 4) return {};

    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    if (picture.isNull()) return {};
    std::vector<uchar> line(size_t(TIFFScanlineSize(tif.get())));
    for (uint32_t y = 0; y < height; ++y) {
        // One unreadable line gives up the whole picture rather than returning part of it.
        if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0) return {};
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(int(y)));
        for (uint32_t x = 0; x < width; ++x) {
            const uchar* p = &line[x * 4];
            out[x] = qRgba(p[0], p[1], p[2], p[3]);
        }
    }
    return picture;
}
