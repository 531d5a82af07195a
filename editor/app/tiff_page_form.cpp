/*
 * Decides whether a TIFF page can be edited and written back without loss, and records its layout
 * on the way. Three readers fill one form in turn, and the first unsuitable property throws, so a
 * form that is returned has passed every check. A separate function turns the recorded orientation
 * into start points and steps for placing stored pixels upright.
 */
#include "app/tiff_page_form.h"

#include <QString>

#include "binding/kv_im_proc.h"

namespace {

[[noreturn]] void refuse(const std::string& path, const char* why) {
    throw KvTextError(QString("Error: cannot edit %1: %2; the editor edits 8- and 16-bit RGB and grey TIFF "
                              "pictures and keeps them whole.")
                          .arg(QString::fromStdString(path), why)
                          .toStdString());
}

uint16_t field16(TIFF* tif, ttag_t tag, uint16_t fallback) {
    uint16_t value = fallback;
    return TIFFGetFieldDefaulted(tif, tag, &value) == 1 ? value : fallback;
}

// Compressions whose decoded samples come back exactly when encoded again.
bool isLosslessCodec(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD: return true;
    default: return false;
    }
}

void readColourLayout(TIFF* tif, const std::string& path, KvTiffPageForm& form) {
    // A page without this tag gets 0xffff, which matches neither colour kind and is refused.
    const uint16_t photometric = field16(tif, TIFFTAG_PHOTOMETRIC, 0xffff);
    if (photometric == PHOTOMETRIC_RGB) form.colourSamples = 3;
    else if (photometric == PHOTOMETRIC_MINISBLACK) form.colourSamples = 1;
    else refuse(path, "its colours are not RGB or grey (black is 0)");
    const uint16_t samples = field16(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // Every sample must be accounted for. RGB with 4 samples and one declared extra passes (4 = 3
    // + 1); 4 samples with none declared is refused, since the fourth has no stated meaning.
    if (samples != form.colourSamples + extraCount || extraCount > 1)
        refuse(path, "it holds samples other than the colours and one alpha");
    form.hasAlpha = extraCount == 1;
}

void readSampleLayout(TIFF* tif, const std::string& path, KvTiffPageForm& form) {
    form.bitsPerSample = field16(tif, TIFFTAG_BITSPERSAMPLE, 1);
    if (form.bitsPerSample != 8 && form.bitsPerSample != 16) refuse(path, "its samples are not 8 or 16 bits");
    if (field16(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) != SAMPLEFORMAT_UINT)
        refuse(path, "its samples are not unsigned integers");
    // With a single sample there is only one plane, so the tag makes no difference for plain grey.
    if (form.samplesPerPixel() > 1 && field16(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG)
        refuse(path, "its colour planes are stored apart");
    const uint16_t compression = field16(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // A lossless codec is not enough: the libtiff in use may have been built without it.
    if (!isLosslessCodec(compression) || !TIFFIsCODECConfigured(compression))
        refuse(path, "its compression cannot be written again without loss");
    uint16_t subIfdCount = 0;
    void* subIfds = nullptr;
    // The tag holds file offsets, which would not fit a newly written file.
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &subIfdCount, &subIfds) == 1 && subIfdCount > 0)
        refuse(path, "it holds sub-pictures");
}

void readGeometry(TIFF* tif, const std::string& path, KvTiffPageForm& form) {
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &form.width) != 1 ||
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &form.height) != 1 || form.width == 0 || form.height == 0)
        refuse(path, "it declares no picture size");
    uint32_t depth = 1;
    if (TIFFGetField(tif, TIFFTAG_IMAGEDEPTH, &depth) == 1 && depth > 1) refuse(path, "it holds a volume");
    form.orientation = field16(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Values outside 1 to 8 are treated as top left instead of refusing the picture.
    if (form.orientation < ORIENTATION_TOPLEFT || form.orientation > ORIENTATION_LEFTBOT)
        form.orientation = ORIENTATION_TOPLEFT;
    form.tiled = TIFFIsTiled(tif) != 0;
    if (form.tiled) {
        if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &form.tileWidth) != 1 ||
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &form.tileLength) != 1 || form.tileWidth == 0 || form.tileLength == 0)
            refuse(path, "its tiles have no size");
    } else {
        form.rowsPerStrip = form.height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &form.rowsPerStrip);
        // The TIFF default is one strip of practically unlimited rows, 4294967295, so a 3000-row
        // page without the tag gets 3000 here.
        if (form.rowsPerStrip == 0 || form.rowsPerStrip > form.height) form.rowsPerStrip = form.height;
    }
}

}  // namespace

KvTiffPageForm tiffPageFormOf(TIFF* tif, const std::string& path) {
    KvTiffPageForm form;
    // The colour layout goes first because readSampleLayout asks the form for its samples per
    // pixel.
    readColourLayout(tif, path, form);
    readSampleLayout(tif, path, form);
    readGeometry(tif, path, form);
    return form;
}

// The six numbers are the display x and y of the first stored pixel, the x and y step per stored
// column, then the x and y step per stored row. For a 4 x 3 page with RIGHTTOP they are {2, 0, 0,
// 1, -1, 0}: stored column 1, row 2 lands at x = 2 - 2 = 0, y = 0 + 1 = 1, in a display 3 wide and
// 4 high.
KvDisplayPlacement displayPlacementOf(const KvTiffPageForm& form) {
    const int lastColumn = int(form.width) - 1, lastRow = int(form.height) - 1;
    switch (form.orientation) {
    case ORIENTATION_TOPRIGHT:  // mirrored left to right
        return {lastColumn, 0, -1, 0, 0, 1};
    case ORIENTATION_BOTRIGHT:  // turned half round
        return {lastColumn, lastRow, -1, 0, 0, -1};
    case ORIENTATION_BOTLEFT:  // mirrored top to bottom
        return {0, lastRow, 1, 0, 0, -1};
    case ORIENTATION_LEFTTOP:  // rows become columns
        return {0, 0, 0, 1, 1, 0};
    case ORIENTATION_RIGHTTOP:  // first row on the right, first column at the top
        return {lastRow, 0, 0, 1, -1, 0};
    // First row on the right, first column at the bottom: the first pixel of a 4 x 3 page lands at
    // (2, 3).
    case ORIENTATION_RIGHTBOT: return {lastRow, lastColumn, 0, -1, -1, 0};
    case ORIENTATION_LEFTBOT:  // first row on the left, first column at the bottom
        return {0, lastColumn, 0, -1, 1, 0};
    default: return {};
    }
}
