/*
 * Copies the current directory of one TIFF into another in three stages: the sample layout and
 * codec, the fields of libtiff's directory record, then the custom values. The stages are chained
 * with &&, so the first value out refuses ends the copy. The small helpers each fit one argument
 * shape of the variadic TIFFGetField and TIFFSetField, and all of them count a tag missing from in
 * as success. copyCustomTags also works alone, for directories that have no picture layout.
 */
#include "app/tiff_tag_copy.h"

#include <cstdint>
#include <type_traits>

namespace {

// T must be exactly the type libtiff writes through the pointer for this tag; a wider value would
// run past the variable. On the way back the value passes through variable arguments, where float
// travels as double and small integers as int, so the conversions are spelled out. When in lacks
// the tag, out keeps its own default.
template <typename T>
bool copyScalar(TIFF* in, TIFF* out, ttag_t tag) {
    T value{};
    if (TIFFGetField(in, tag, &value) != 1) return true;
    if constexpr (std::is_same_v<T, float>) return TIFFSetField(out, tag, double(value)) == 1;
    else if constexpr (sizeof(T) < sizeof(int)) return TIFFSetField(out, tag, int(value)) == 1;
    else return TIFFSetField(out, tag, value) == 1;
}

bool copyPair(TIFF* in, TIFF* out, ttag_t tag) {
    uint16_t first = 0, second = 0;
    if (TIFFGetField(in, tag, &first, &second) != 1) return true;
    return TIFFSetField(out, tag, int(first), int(second)) == 1;
}

// The pointer received is to memory that in owns, so it is neither freed here nor kept after the
// call.
bool copyPointer(TIFF* in, TIFF* out, ttag_t tag) {
    void* values = nullptr;
    if (TIFFGetField(in, tag, &values) != 1) return true;
    return TIFFSetField(out, tag, values) == 1;
}

// libtiff uses three tables when the page has more than one colour sample and only the first
// otherwise, so green and blue may stay null for grey. The table length follows from the bits per
// sample, so copyLayout must have run on out before.
bool copyTransferFunction(TIFF* in, TIFF* out) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(in, TIFFTAG_TRANSFERFUNCTION, &red, &green, &blue) != 1) return true;
    return TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, red, green, blue) == 1;
}

uint16_t samplesPerPixelOf(TIFF* tif) {
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    return samples;
}

// The sample count is set before the extra samples because libtiff checks the latter against it.
// With straightAlpha, RGB with alpha gives 4 - 1 = 3 colours and is written with 4 samples again;
// plain grey gives 1 - 0 = 1 and is written with 2.
bool copySampleLayout(TIFF* in, TIFF* out, bool straightAlpha) {
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    const bool hasExtra = TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1;
    const uint16_t samples = samplesPerPixelOf(in);
    if (straightAlpha) {
        // As the page's form counts them: libtiff takes samples beyond the
        // colours as extra samples even when the file does not say so.
        uint16_t extraSamples = 0;
        uint16_t* kinds = nullptr;
        TIFFGetFieldDefaulted(in, TIFFTAG_EXTRASAMPLES, &extraSamples, &kinds);
        const uint16_t colours = uint16_t(samples - extraSamples);
        uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
        return TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, int(colours + 1)) == 1 &&
               TIFFSetField(out, TIFFTAG_EXTRASAMPLES, 1, alpha) == 1;
    }
    if (TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, int(samples)) != 1) return false;
    return !hasExtra || TIFFSetField(out, TIFFTAG_EXTRASAMPLES, int(extraCount), extra) == 1;
}

// The fields that describe how the samples are laid out and encoded; the
// codec's own fields (predictor, tables) can be set only after them.
bool copyLayout(TIFF* in, TIFF* out, bool straightAlpha) {
    bool ok = copyScalar<uint32_t>(in, out, TIFFTAG_IMAGEWIDTH) && copyScalar<uint32_t>(in, out, TIFFTAG_IMAGELENGTH) &&
              copyScalar<uint16_t>(in, out, TIFFTAG_BITSPERSAMPLE) && copySampleLayout(in, out, straightAlpha) &&
              copyScalar<uint16_t>(in, out, TIFFTAG_SAMPLEFORMAT) &&
              copyScalar<uint16_t>(in, out, TIFFTAG_PHOTOMETRIC) &&
              copyScalar<uint16_t>(in, out, TIFFTAG_PLANARCONFIG) && copyScalar<uint16_t>(in, out, TIFFTAG_COMPRESSION);
    if (!ok) return false;
    // Setting the tile size is also what makes out a tiled file for libtiff, so a striped page
    // must never be given these two tags.
    if (TIFFIsTiled(in))
        ok = copyScalar<uint32_t>(in, out, TIFFTAG_TILEWIDTH) && copyScalar<uint32_t>(in, out, TIFFTAG_TILELENGTH);
    else ok = copyScalar<uint32_t>(in, out, TIFFTAG_ROWSPERSTRIP);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(in, TIFFTAG_COMPRESSION, &compression);
    // JPEG strips and tiles may rely on tables stored once for the page. Pages copied still
    // compressed could not be decoded without them.
    if (compression == COMPRESSION_JPEG) {
        uint32_t count = 0;
        void* tables = nullptr;
        if (TIFFGetField(in, TIFFTAG_JPEGTABLES, &count, &tables) == 1)
            ok = ok && TIFFSetField(out, TIFFTAG_JPEGTABLES, count, tables) == 1;
    }
    // Codecs without a predictor report no such tag, which copyScalar passes over.
    return ok && copyScalar<uint16_t>(in, out, TIFFTAG_PREDICTOR);
}

// The fields libtiff keeps in its own directory record rather than in its
// list of custom values.
bool copyDirectoryFields(TIFF* in, TIFF* out) {
    return copyScalar<uint32_t>(in, out, TIFFTAG_SUBFILETYPE) && copyScalar<uint16_t>(in, out, TIFFTAG_THRESHHOLDING) &&
           copyScalar<uint16_t>(in, out, TIFFTAG_FILLORDER) && copyScalar<uint16_t>(in, out, TIFFTAG_ORIENTATION) &&
           copyScalar<uint16_t>(in, out, TIFFTAG_MINSAMPLEVALUE) &&
           copyScalar<uint16_t>(in, out, TIFFTAG_MAXSAMPLEVALUE) && copyScalar<float>(in, out, TIFFTAG_XRESOLUTION) &&
           copyScalar<float>(in, out, TIFFTAG_YRESOLUTION) && copyScalar<uint16_t>(in, out, TIFFTAG_RESOLUTIONUNIT) &&
           copyScalar<float>(in, out, TIFFTAG_XPOSITION) && copyScalar<float>(in, out, TIFFTAG_YPOSITION) &&
           copyPair(in, out, TIFFTAG_PAGENUMBER) && copyPair(in, out, TIFFTAG_HALFTONEHINTS) &&
           copyScalar<double>(in, out, TIFFTAG_SMINSAMPLEVALUE) &&
           copyScalar<double>(in, out, TIFFTAG_SMAXSAMPLEVALUE) && copyScalar<uint32_t>(in, out, TIFFTAG_IMAGEDEPTH) &&
           copyScalar<uint32_t>(in, out, TIFFTAG_TILEDEPTH) && copyPair(in, out, TIFFTAG_YCBCRSUBSAMPLING) &&
           copyScalar<uint16_t>(in, out, TIFFTAG_YCBCRPOSITIONING) &&
           copyPointer(in, out, TIFFTAG_REFERENCEBLACKWHITE) && copyTransferFunction(in, out);
}

// libtiff hands rationals over as floating values, not as two integers, so they belong here.
bool isFloatType(TIFFDataType type) {
    return type == TIFF_FLOAT || type == TIFF_DOUBLE || type == TIFF_RATIONAL || type == TIFF_SRATIONAL;
}

bool isDirectoryPointer(TIFFDataType type) { return type == TIFF_IFD || type == TIFF_IFD8; }

// The size is that of the value the getter writes, which can differ from the size in the file; the
// type only decides whether 4 or 8 bytes are floating. A rational of size 4 goes through float, a
// LONG of size 4 through uint32_t. Signed integers pass through the unsigned type with their bits
// unchanged.
bool copySingleValue(TIFF* in, TIFF* out, ttag_t tag, const TIFFField* field) {
    const TIFFDataType type = TIFFFieldDataType(field);
    switch (TIFFFieldSetGetSize(field)) {
    case 1: return copyScalar<uint8_t>(in, out, tag);
    case 2: return copyScalar<uint16_t>(in, out, tag);
    case 4: return isFloatType(type) ? copyScalar<float>(in, out, tag) : copyScalar<uint32_t>(in, out, tag);
    case 8: return isFloatType(type) ? copyScalar<double>(in, out, tag) : copyScalar<uint64_t>(in, out, tag);
    default: return true;  // a kind of value libtiff cannot hand over: left out
    }
}

// Tags libtiff met in the file without knowing them are known to out only
// once declared there, the way in declared them.
bool declareIfUnknown(TIFF* out, const TIFFField* field) {
    if (!TIFFFieldIsAnonymous(field) || TIFFFindField(out, TIFFFieldTag(field), TIFF_ANY)) return true;
    // Both counts are TIFF_VARIABLE2 and the last 1 says the count is passed along, so out takes a
    // 32-bit count and a pointer, as copyCustomTag supplies them.
    TIFFFieldInfo info{TIFFFieldTag(field),
                       TIFF_VARIABLE2,
                       TIFF_VARIABLE2,
                       TIFFFieldDataType(field),
                       FIELD_CUSTOM,
                       1,
                       1,
                       const_cast<char*>(TIFFFieldName(field))};
    return TIFFMergeFieldInfo(out, &info, 1) == 0;
}

bool copyCustomTag(TIFF* in, TIFF* out, ttag_t tag) {
    const TIFFField* field = TIFFFieldWithTag(in, tag);
    if (!field || !declareIfUnknown(out, field)) return false;
    if (TIFFFieldPassCount(field)) {
        void* values = nullptr;
        // The count's width depends on the field: 32 bits for TIFF_VARIABLE2, otherwise 16. The
        // variable must match, since libtiff writes through its address.
        if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
            uint32_t count = 0;
            if (TIFFGetField(in, tag, &count, &values) != 1) return true;
            return TIFFSetField(out, tag, count, values) == 1;
        }
        uint16_t count = 0;
        if (TIFFGetField(in, tag, &count, &values) != 1) return true;
        return TIFFSetField(out, tag, int(count), values) == 1;
    }
    // This tag has two values but libtiff passes them as two separate numbers. It must be caught
    // before the count test below, which would take it for an array.
    if (tag == TIFFTAG_DOTRANGE) return copyPair(in, out, tag);
    // A pointer into the old file would point at nothing in the new one.
    if (isDirectoryPointer(TIFFFieldDataType(field))) return true;
    // Text and fixed-length arrays arrive as one pointer, single numbers by value.
    if (TIFFFieldDataType(field) == TIFF_ASCII || TIFFFieldReadCount(field) != 1) return copyPointer(in, out, tag);
    return copySingleValue(in, out, tag, field);
}

}  // namespace

bool copyCustomTags(TIFF* in, TIFF* out) {
    const int count = TIFFGetTagListCount(in);
    for (int i = 0; i < count; ++i)
        if (!copyCustomTag(in, out, TIFFGetTagListEntry(in, i))) return false;
    return true;
}

bool copyPageTags(TIFF* in, TIFF* out, bool straightAlpha) {
    return copyLayout(in, out, straightAlpha) && copyDirectoryFields(in, out) && copyCustomTags(in, out);
}
