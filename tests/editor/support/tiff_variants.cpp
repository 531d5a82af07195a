/*
 * Makes TIFF files of varied layouts and judges whether a file written back differs from its
 * source only in the first page's alpha. Writing fills the pages from variantSample, a pure
 * function of position and page, so content can be recomputed without a stored reference.
 * Comparing walks both files page by page: tags and EXIF first, then the first page sample by
 * sample and later pages as raw compressed bytes. The checks answer with a text naming the first
 * difference, empty for none. A libtiff handle has one current directory, so the order of calls
 * matters.
 */
#include "editor/support/tiff_variants.h"

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

const ttag_t kPrivateTag = 65000;
const char* const kDescription = "A picture with a description";
const char* const kDateTaken = "2024:05:06 07:08:09";

struct Closer {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using Tiff = std::unique_ptr<TIFF, Closer>;

Tiff openQuietly(const std::string& path, const char* mode) {
    // The handler is global to libtiff, so warnings stay off for the whole process after the first
    // open.
    TIFFSetWarningHandler(nullptr);
    return Tiff(TIFFOpen(path.c_str(), mode));
}

void declarePrivateTag(TIFF* tif) {
    // Static and writable, because libtiff keeps the pointer it is given and takes a char*.
    static char name[] = "KvTestPrivate";
    // TIFF_VARIABLE2 with the pass-count flag set means a 32-bit count goes before the data
    // pointer in set and get calls, as setDescriptiveTags and sameBlob pass it.
    TIFFFieldInfo info{kPrivateTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1, name};
    TIFFMergeFieldInfo(tif, &info, 1);
}

std::vector<uint8_t> blob(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // Wraps at 256: with seed 7 the bytes run 7, 38, 69 and the tenth is 286 - 256 = 30, so a
    // shifted or cut copy shows.
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + seed);
    return bytes;
}

// The EXIF directory is written first to learn its offset, then a fresh main directory replaces
// it. The two create calls answer 0 for success, the others nonzero, hence the mixed tests.
bool writeExif(TIFF* tif, uint64_t* offset) {
    uint16_t iso[] = {400};
    return TIFFCreateEXIFDirectory(tif) == 0 && TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, kDateTaken) == 1 &&
           TIFFSetField(tif, EXIFTAG_EXPOSURETIME, 0.004) == 1 &&
           TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, iso) == 1 && TIFFWriteCustomDirectory(tif, offset) &&
           (TIFFFreeDirectory(tif), TIFFCreateDirectory(tif) == 0);
}

void setLayout(TIFF* tif, const KvTiffVariant& v, int page) {
    // A negative alphaKind means no alpha sample: 3 colours give 3 samples, with alpha 4.
    const int samples = v.colours + (v.alphaKind >= 0 ? 1 : 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, v.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, v.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, int(v.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    if (v.alphaKind >= 0 && v.declareAlpha) {
        uint16_t extra[] = {uint16_t(v.alphaKind)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, v.colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Later pages another compression, so their copy is checked apart.
    const uint16_t compression = page == 0 ? v.compression : COMPRESSION_ADOBE_DEFLATE;
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Must follow the compression tag, since libtiff knows the predictor only once a codec that
    // has one is chosen.
    if (v.predictor && page == 0) TIFFSetField(tif, TIFFTAG_PREDICTOR, v.predictor);
    // TIFF wants tile sides in multiples of 16. Strips of 5 rows can leave a short last one: a
    // height of 12 gives 5, 5 and 2 rows.
    if (v.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5);
    }
    if (v.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, v.orientation);
    if (v.pages > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, v.pages);
    }
}

void setDescriptiveTags(TIFF* tif, uint64_t exif) {
    static const std::vector<uint8_t> icc = blob(200, 7), mine = blob(13, 99);
    declarePrivateTag(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, kDescription);
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "variant maker");
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    TIFFSetField(tif, kPrivateTag, uint32_t(mine.size()), mine.data());
    TIFFSetField(tif, TIFFTAG_EXIFIFD, exif);
}

// One pixel's samples into place.
void putPixel(uint8_t* at, const KvTiffVariant& v, int samples, uint32_t x, uint32_t y, int page) {
    for (int s = 0; s < samples; ++s) {
        // Samples go in with the machine's byte order; libtiff swaps 16-bit ones when the file's
        // order differs.
        const uint16_t value = variantSample(x, y, s, page, v.bits);
        if (v.bits == 8) at[s] = uint8_t(value);
        else reinterpret_cast<uint16_t*>(at)[s] = value;
    }
}

bool writePixels(TIFF* tif, const KvTiffVariant& v, int page) {
    const int samples = v.colours + (v.alphaKind >= 0 ? 1 : 0);
    const size_t pixelBytes = size_t(samples) * v.bits / 8;
    if (v.tiled) {
        std::vector<uint8_t> tile(size_t(TIFFTileSize(tif)));
        for (uint32_t ty = 0; ty < v.height; ty += 16)
            for (uint32_t tx = 0; tx < v.width; tx += 16) {
                // One buffer serves all tiles, so it is cleared to keep a tile cut by the edge
                // from carrying pixels of the tile before.
                std::fill(tile.begin(), tile.end(), 0);
                // Cells count from the tile's corner: in the tile at (16, 0), pixel (17, 2) lands
                // in cell 2 * 16 + 1 = 33.
                for (uint32_t y = ty; y < std::min(ty + 16, v.height); ++y)
                    for (uint32_t x = tx; x < std::min(tx + 16, v.width); ++x)
                        putPixel(&tile[((y - ty) * 16 + (x - tx)) * pixelBytes], v, samples, x, y, page);
                if (TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) < 0) return false;
            }
        return true;
    }
    std::vector<uint8_t> row(v.width * pixelBytes);
    for (uint32_t y = 0; y < v.height; ++y) {
        for (uint32_t x = 0; x < v.width; ++x) putPixel(&row[x * pixelBytes], v, samples, x, y, page);
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return false;
    }
    return true;
}

// Every sample of the current page, stored order, pixels interleaved.
bool readSamples(TIFF* tif, std::vector<uint16_t>* out, std::string* why) {
    uint32_t width = 0, height = 0;
    uint16_t bits = 8, samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    out->assign(size_t(width) * height * samples, 0);
    // With 4 samples and a width of 10, sample 1 of pixel (3, 2) goes to index (2 * 10 + 3) * 4 +
    // 1 = 93. Anything but 8 bits is read as 16.
    auto take = [&](const uint8_t* from, uint32_t x, uint32_t y) {
        for (int s = 0; s < samples; ++s)
            (*out)[(size_t(y) * width + x) * samples + s] =
                bits == 8 ? from[s] : reinterpret_cast<const uint16_t*>(from)[s];
    };
    const size_t pixelBytes = size_t(samples) * bits / 8;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, tl = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
        std::vector<uint8_t> tile(size_t(TIFFTileSize(tif)));
        for (uint32_t ty = 0; ty < height; ty += tl)
            for (uint32_t tx = 0; tx < width; tx += tw) {
                if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) return (*why = "a tile cannot be read"), false;
                for (uint32_t y = ty; y < std::min(ty + tl, height); ++y)
                    for (uint32_t x = tx; x < std::min(tx + tw, width); ++x)
                        take(&tile[((y - ty) * tw + (x - tx)) * pixelBytes], x, y);
            }
        return true;
    }
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    // Rows go in rising order because compressed strips decode forward only.
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return (*why = "a row cannot be read"), false;
        for (uint32_t x = 0; x < width; ++x) take(&row[x * pixelBytes], x, y);
    }
    return true;
}

// T must be the type libtiff stores for the tag, as TIFFGetField writes through an untyped pointer
// and a wrong size would overwrite or misread memory. A tag absent from both files counts as
// equal.
template <typename T>
std::string sameScalar(TIFF* a, TIFF* b, ttag_t tag, const char* name) {
    T va{}, vb{};
    const int ha = TIFFGetField(a, tag, &va), hb = TIFFGetField(b, tag, &vb);
    if (ha != hb) return std::string(name) + (ha ? " lost" : " added");
    if (ha && !(va == vb)) return std::string(name) + " changed";
    return {};
}

std::string samePair(TIFF* a, TIFF* b, ttag_t tag, const char* name) {
    uint16_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    const int ha = TIFFGetField(a, tag, &a1, &a2), hb = TIFFGetField(b, tag, &b1, &b2);
    if (ha != hb || a1 != b1 || a2 != b2) return std::string(name) + " changed";
    return {};
}

// The strings belong to the TIFF handles and must not be freed; strcmp runs only when both files
// have the tag.
std::string sameText(TIFF* a, TIFF* b, ttag_t tag, const char* name) {
    char *ta = nullptr, *tb = nullptr;
    const int ha = TIFFGetField(a, tag, &ta), hb = TIFFGetField(b, tag, &tb);
    if (ha != hb || (ha && std::strcmp(ta, tb) != 0)) return std::string(name) + " changed";
    return {};
}

std::string sameBlob(TIFF* a, TIFF* b, ttag_t tag, const char* name) {
    uint32_t na = 0, nb = 0;
    void *da = nullptr, *db = nullptr;
    const int ha = TIFFGetField(a, tag, &na, &da), hb = TIFFGetField(b, tag, &nb, &db);
    // The length test comes before memcmp, which therefore never reads past the shorter block.
    if (ha != hb || na != nb || (ha && std::memcmp(da, db, na) != 0)) return std::string(name) + " changed";
    return {};
}

// Lists only the current directory, and only the tags libtiff keeps in its custom list, not basics
// such as width; a set makes their order irrelevant.
std::set<uint32_t> customTags(TIFF* tif) {
    std::set<uint32_t> tags;
    for (int i = 0; i < TIFFGetTagListCount(tif); ++i) tags.insert(TIFFGetTagListEntry(tif, i));
    return tags;
}

// Only the presence of the offsets is compared, not their values, since the directory may move
// within a rewritten file. Reading it makes it the current directory, so the checks that follow
// see EXIF tags instead of those of the page.
std::string sameExif(TIFF* a, TIFF* b, tdir_t page) {
    uint64_t oa = 0, ob = 0;
    const int ha = TIFFGetField(a, TIFFTAG_EXIFIFD, &oa), hb = TIFFGetField(b, TIFFTAG_EXIFIFD, &ob);
    if (ha != hb) return "EXIF lost";
    if (!ha) return {};
    if (!TIFFReadEXIFDirectory(a, oa) || !TIFFReadEXIFDirectory(b, ob)) return "EXIF unreadable";
    std::string why;
    if (customTags(a) != customTags(b)) why = "EXIF tags changed";
    if (why.empty()) why = sameText(a, b, EXIFTAG_DATETIMEORIGINAL, "EXIF date");
    if (why.empty()) {
        uint16_t na = 0, nb = 0;
        uint16_t *va = nullptr, *vb = nullptr;
        TIFFGetField(a, EXIFTAG_ISOSPEEDRATINGS, &na, &va);
        TIFFGetField(b, EXIFTAG_ISOSPEEDRATINGS, &nb, &vb);
        // An empty list fails too, which also keeps va[0] and vb[0] valid.
        if (na != nb || na == 0 || va[0] != vb[0]) why = "EXIF ISO changed";
    }
    if (why.empty()) {
        // libtiff versions differ in whether this tag is handed out as float or double, so the
        // size is asked first to pick the matching type.
        const TIFFField* field = TIFFFieldWithTag(a, EXIFTAG_EXPOSURETIME);
        if (TIFFFieldSetGetSize(field) == 8) why = sameScalar<double>(a, b, EXIFTAG_EXPOSURETIME, "EXIF exposure");
        else why = sameScalar<float>(a, b, EXIFTAG_EXPOSURETIME, "EXIF exposure");
    }
    // Back to the page, because its pixels are read next and would otherwise be looked for in the
    // EXIF directory.
    TIFFSetDirectory(a, page);
    TIFFSetDirectory(b, page);
    return why;
}

std::string sameTags(TIFF* a, TIFF* b, tdir_t page) {
    declarePrivateTag(a);
    declarePrivateTag(b);
    // All checks run before the first failure is picked, in the order listed. Samples per pixel
    // and extra samples are absent because the first page may gain an alpha; editedPageSamples
    // tests them there.
    const std::string checks[] = {
        sameScalar<uint32_t>(a, b, TIFFTAG_IMAGEWIDTH, "width"),
        sameScalar<uint32_t>(a, b, TIFFTAG_IMAGELENGTH, "height"),
        sameScalar<uint16_t>(a, b, TIFFTAG_BITSPERSAMPLE, "bits per sample"),
        sameScalar<uint16_t>(a, b, TIFFTAG_COMPRESSION, "compression"),
        sameScalar<uint16_t>(a, b, TIFFTAG_PREDICTOR, "predictor"),
        sameScalar<uint16_t>(a, b, TIFFTAG_PHOTOMETRIC, "photometric"),
        sameScalar<uint16_t>(a, b, TIFFTAG_PLANARCONFIG, "planar configuration"),
        sameScalar<uint16_t>(a, b, TIFFTAG_ORIENTATION, "orientation"),
        sameScalar<uint32_t>(a, b, TIFFTAG_ROWSPERSTRIP, "rows per strip"),
        sameScalar<uint32_t>(a, b, TIFFTAG_TILEWIDTH, "tile width"),
        sameScalar<uint32_t>(a, b, TIFFTAG_TILELENGTH, "tile length"),
        sameScalar<uint32_t>(a, b, TIFFTAG_SUBFILETYPE, "subfile type"),
        sameScalar<float>(a, b, TIFFTAG_XRESOLUTION, "x resolution"),
        sameScalar<float>(a, b, TIFFTAG_YRESOLUTION, "y resolution"),
        sameScalar<uint16_t>(a, b, TIFFTAG_RESOLUTIONUNIT, "resolution unit"),
        samePair(a, b, TIFFTAG_PAGENUMBER, "page number"),
        sameText(a, b, TIFFTAG_IMAGEDESCRIPTION, "description"),
        sameText(a, b, TIFFTAG_SOFTWARE, "software"),
        sameBlob(a, b, TIFFTAG_ICCPROFILE, "ICC profile"),
        sameBlob(a, b, kPrivateTag, "private tag"),
        customTags(a) == customTags(b) ? std::string() : std::string("the set of tags changed"),
    };
    for (const std::string& why : checks)
        if (!why.empty()) return why;
    return sameExif(a, b, page);
}

// Compares the compressed bytes without decoding, so a page that was decoded and packed again
// fails even with equal pixels, unless the bytes come out identical.
std::string sameRawData(TIFF* a, TIFF* b) {
    const bool tiled = TIFFIsTiled(a);
    const uint32_t count = tiled ? TIFFNumberOfTiles(a) : TIFFNumberOfStrips(a);
    if (count != (tiled ? TIFFNumberOfTiles(b) : TIFFNumberOfStrips(b))) return "strip count changed";
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t size = TIFFGetStrileByteCount(a, i);
        if (size != TIFFGetStrileByteCount(b, i)) return "compressed data changed";
        std::vector<uint8_t> da(size), db(size);
        if (tiled) {
            TIFFReadRawTile(a, i, da.data(), tmsize_t(size));
            TIFFReadRawTile(b, i, db.data(), tmsize_t(size));
        } else {
            TIFFReadRawStrip(a, i, da.data(), tmsize_t(size));
            TIFFReadRawStrip(b, i, db.data(), tmsize_t(size));
        }
        if (da != db) return "compressed data changed";
    }
    return {};
}

std::string editedPageSamples(TIFF* a, TIFF* b, const std::function<int(uint32_t, uint32_t)>& expectedAlpha) {
    uint16_t bits = 8, samplesBefore = 1, samplesAfter = 1, orientation = ORIENTATION_TOPLEFT;
    uint32_t width = 0, height = 0;
    TIFFGetFieldDefaulted(a, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(a, TIFFTAG_SAMPLESPERPIXEL, &samplesBefore);
    TIFFGetFieldDefaulted(b, TIFFTAG_SAMPLESPERPIXEL, &samplesAfter);
    TIFFGetFieldDefaulted(a, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(a, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(a, TIFFTAG_IMAGELENGTH, &height);
    uint16_t extraBefore = 0, extraAfter = 0;
    uint16_t *kindsBefore = nullptr, *kindsAfter = nullptr;
    TIFFGetFieldDefaulted(a, TIFFTAG_EXTRASAMPLES, &extraBefore, &kindsBefore);
    TIFFGetFieldDefaulted(b, TIFFTAG_EXTRASAMPLES, &extraAfter, &kindsAfter);
    // RGB gives 3 - 0 and RGB with a declared alpha 4 - 1, so either must come back as 4 samples.
    const int colours = samplesBefore - extraBefore;
    if (samplesAfter != colours + 1 || extraAfter != 1 || kindsAfter[0] != EXTRASAMPLE_UNASSALPHA)
        return "the alpha sample is missing or not unassociated alpha";
    std::vector<uint16_t> before, after;
    std::string why;
    if (!readSamples(a, &before, &why) || !readSamples(b, &after, &why)) return why;
    // 257 spreads 8 bits over 16: 255 becomes 65535 and 128 becomes 32896.
    const uint32_t scale = bits == 8 ? 1 : 257;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t pixel = size_t(y) * width + x;
            for (int c = 0; c < colours; ++c)
                if (before[pixel * samplesBefore + c] != after[pixel * samplesAfter + c])
                    return "colour sample changed at " + std::to_string(x) + "," + std::to_string(y);
            const uint32_t alpha = after[pixel * samplesAfter + colours];
            uint32_t ux = 0, uy = 0;
            // expectedAlpha works in upright coordinates, while x and y follow the stored rows.
            uprightPosition(orientation, width, height, x, y, &ux, &uy);
            // Without an expectation, the alpha need only be a widened 8-bit value: a multiple of
            // 257 at 16 bits, anything at 8.
            const bool right = expectedAlpha ? alpha == uint32_t(expectedAlpha(ux, uy)) * scale : alpha % scale == 0;
            if (!right) return "alpha wrong at " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

}  // namespace

// Unsigned overflow wraps and is part of the mixing. The 8-bit value is the low byte of the 16-bit
// one for the same position.
uint16_t variantSample(uint32_t x, uint32_t y, int sample, int page, uint16_t bits) {
    uint32_t h = x * 2654435761u ^ (y + 1) * 40503u ^ uint32_t(sample + 1) * 97u ^ uint32_t(page) * 7919u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return bits == 8 ? uint16_t(h & 0xff) : uint16_t(h & 0xffff);
}

std::string writeTiffVariant(const std::string& path, const KvTiffVariant& v) {
    // In libtiff modes the b and l choose big or little endian; b does not mean binary here.
    Tiff tif = openQuietly(path, v.bigEndian ? "wb" : "wl");
    if (!tif) return "cannot create " + path;
    for (int page = 0; page < v.pages; ++page) {
        uint64_t exif = 0;
        // Before setLayout, because writeExif ends on an empty directory and would drop tags
        // already set.
        if (page == 0 && v.tags && !writeExif(tif.get(), &exif)) return "cannot write EXIF";
        setLayout(tif.get(), v, page);
        if (page == 0 && v.tags) setDescriptiveTags(tif.get(), exif);
        if (page > 0) TIFFSetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, ("page " + std::to_string(page)).c_str());
        if (!writePixels(tif.get(), v, page) || !TIFFWriteDirectory(tif.get())) return "cannot write page";
    }
    return {};
}

// Maps a stored pixel to where it is seen upright; width and height are the stored ones.
// Orientations 5 to 8 swap the sides: stored 4 x 3 with orientation 6 is seen as 3 x 4, and stored
// (1, 2) goes to (3 - 1 - 2, 1) = (0, 1).
void uprightPosition(uint16_t orientation, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t* ux,
                     uint32_t* uy) {
    // The TIFF orientations name where stored row 0 and column 0 lie.
    switch (orientation) {
    case 2: *ux = width - 1 - x, *uy = y; break;               // row 0 top, column 0 right
    case 3: *ux = width - 1 - x, *uy = height - 1 - y; break;  // row 0 bottom, column 0 right
    case 4: *ux = x, *uy = height - 1 - y; break;              // row 0 bottom, column 0 left
    case 5: *ux = y, *uy = x; break;                           // row 0 left, column 0 top
    case 6: *ux = height - 1 - y, *uy = x; break;              // row 0 right, column 0 top
    case 7: *ux = height - 1 - y, *uy = width - 1 - x; break;  // row 0 right, column 0 bottom
    case 8: *ux = y, *uy = width - 1 - x; break;               // row 0 left, column 0 bottom
    default: *ux = x, *uy = y; break;
    }
}

std::vector<uint16_t> firstPageSamples(const std::string& path) {
    Tiff tif = openQuietly(path, "r");
    std::vector<uint16_t> samples;
    std::string why;
    // readSamples fills the vector as it goes, so a partial result is cleared: empty stands for
    // failure.
    if (!tif || !readSamples(tif.get(), &samples, &why)) samples.clear();
    return samples;
}

std::string compareWrittenBack(const std::string& before, const std::string& after,
                               const std::function<int(uint32_t, uint32_t)>& expectedAlpha) {
    Tiff a = openQuietly(before, "r"), b = openQuietly(after, "r");
    if (!a || !b) return "cannot open both files";
    if (TIFFIsBigEndian(a.get()) != TIFFIsBigEndian(b.get())) return "byte order changed";
    if (TIFFIsBigTIFF(a.get()) != TIFFIsBigTIFF(b.get())) return "classic or big TIFF changed";
    const tdir_t pages = TIFFNumberOfDirectories(a.get());
    if (pages != TIFFNumberOfDirectories(b.get())) return "page count changed";
    for (tdir_t page = 0; page < pages; ++page) {
        if (!TIFFSetDirectory(a.get(), page) || !TIFFSetDirectory(b.get(), page)) return "page unreadable";
        std::string why = sameTags(a.get(), b.get(), page);
        // Pixels are looked at only when the tags agree, as the sample comparison takes the size
        // from one file and applies it to both.
        if (why.empty())
            why = page == 0 ? editedPageSamples(a.get(), b.get(), expectedAlpha) : sameRawData(a.get(), b.get());
        if (!why.empty()) return "page " + std::to_string(page) + ": " + why;
    }
    return {};
}
