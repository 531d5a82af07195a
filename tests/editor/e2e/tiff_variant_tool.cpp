// The whole-program check of OK on a file of the richest kind the file mode
// keeps: makes the picture, and afterwards compares the file written back
// with the picture as made.
//
//   kv_tiff_variant make PATH
//   kv_tiff_variant check BEFORE AFTER
//   kv_tiff_variant make-holed PATH   (400 x 300, mid grey, its left half
//                                      fully transparent by its own alpha)
#include <cstdio>
#include <string>
#include <vector>

#include "editor/support/tiff_variants.h"

namespace {

// 16-bit RGB with an associated alpha, LZW with predictor, three pages,
// shown turned (stored row 0 on the right), every kind of tag.
KvTiffVariant richVariant() {
    KvTiffVariant v;
    v.name = "rich";
    v.bits = 16;
    v.alphaKind = EXTRASAMPLE_ASSOCALPHA;
    v.compression = COMPRESSION_LZW;
    v.predictor = PREDICTOR_HORIZONTAL;
    v.pages = 3;
    v.orientation = ORIENTATION_RIGHTTOP;
    v.tags = true;
    v.width = 160;
    v.height = 120;
    return v;
}

// The mask the user made cuts something and keeps something.
std::string maskWasWritten(const std::string& after) {
    const std::vector<uint16_t> samples = firstPageSamples(after);
    bool cut = false, kept = false;
    for (size_t i = 3; i < samples.size(); i += 4) {
        cut = cut || samples[i] < 65535;
        kept = kept || samples[i] == 65535;
    }
    return cut && kept ? std::string() : "the alpha is not a mask with KEEP and CUT";
}

// A picture whose own alpha hides its left half: the editor must show it
// whole, since OK writes the new alpha over its colours.
std::string writeHoled(const std::string& path) {
    const uint32_t width = 400, height = 300;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return "cannot create " + path;
    uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, alpha);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t x = 0; x < width; ++x) {
        row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 128;
        row[x * 4 + 3] = x < width / 2 ? 0 : 255;
    }
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    TIFFClose(tif);
    return ok ? std::string() : "cannot write " + path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    std::string why;
    if (command == "make" && argc == 3) why = writeTiffVariant(argv[2], richVariant());
    else if (command == "make-holed" && argc == 3) why = writeHoled(argv[2]);
    else if (command == "check" && argc == 4) {
        why = compareWrittenBack(argv[2], argv[3], {});
        if (why.empty()) why = maskWasWritten(argv[3]);
    } else why = "usage: kv_tiff_variant make PATH | make-holed PATH | check BEFORE AFTER";
    if (!why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    return 0;
}
