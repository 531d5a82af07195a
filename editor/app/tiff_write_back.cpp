/*
 * Rebuilds a TIFF page by page. For each page writeBackTiff writes the EXIF and GPS directories
 * first, since the page has to store their offsets, then sets the tags, writes the pixels and
 * closes the page with TIFFWriteDirectory. The edited page is decoded, merged with the shown
 * colours and the mask, and encoded again by EditedPageWriter; the others pass through
 * copyRawPage. The steps share the current directory of in and of out, which reading and writing
 * the sub-directories moves, so writeSubDirectories has to restore both.
 */
#include "app/tiff_write_back.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/tiff_picture_reader.h"
#include "app/tiff_tag_copy.h"

namespace {

const uint16_t kEditedPage = 0;

// The stored value of a colour the editor changed.
template <typename Sample>
Sample storedOf(uint8_t v) {
    // 257 spreads 0 to 255 over the full 16-bit range (255 * 257 = 65535), and eightBitOf brings
    // each such value back to v.
    if constexpr (sizeof(Sample) == 1) return v;
    else return Sample(v * 257u);
}

// Keeps the precision of 16-bit samples: a stored 1000 is shown as 4, so it stays 1000 while the
// editor still has 4, and becomes 5 * 257 = 1285 once the editor has 5.
template <typename Sample>
Sample keptOr(Sample stored, uint8_t now) {
    return eightBitOf(stored) == now ? stored : storedOf<Sample>(now);
}

// One stored row of the edited page: the colours as stored unless the
// editor changed them (colour recovery, desaturation), then the mask.
template <typename Sample>
void writeRow(const Sample* stored, Sample* written, uint32_t count, const KvTiffPageForm& form, const uchar* shown,
              ptrdiff_t shownStep, const uchar* alpha, ptrdiff_t alphaStep) {
    const int inStep = form.samplesPerPixel();
    // The output pixel is the colours plus one alpha, whatever the input held, so the two pointers
    // advance by different amounts. An alpha already in the file is stepped over and replaced by
    // the mask.
    const int outStep = form.colourSamples + 1;
    for (uint32_t i = 0; i < count; ++i, stored += inStep, written += outStep, shown += shownStep, alpha += alphaStep) {
        const QRgb now = *reinterpret_cast<const QRgb*>(shown);
        if (form.colourSamples == 1) {
            const uint8_t r = uint8_t(qRed(now)), g = uint8_t(qGreen(now)), b = uint8_t(qBlue(now));
            // Grey survives only while all three channels still equal the value shown. Otherwise
            // their mean is stored, rounded to nearest: 10, 10 and 12 give 33 / 3 = 11.
            const bool unchanged = r == g && g == b && eightBitOf(stored[0]) == r;
            written[0] = unchanged ? stored[0] : storedOf<Sample>(uint8_t((r + g + b + 1) / 3));
        } else {
            written[0] = keptOr(stored[0], uint8_t(qRed(now)));
            written[1] = keptOr(stored[1], uint8_t(qGreen(now)));
            written[2] = keptOr(stored[2], uint8_t(qBlue(now)));
        }
        written[form.colourSamples] = storedOf<Sample>(*alpha);
    }
}

// Holds form, picture and mask by reference, so they must outlive it. The tags of out must be set
// before write is called, because its strip or tile size is computed from them. Picture and mask
// must both have the form's display size.
class EditedPageWriter {
public:
    EditedPageWriter(TIFF* in, TIFF* out, const KvTiffPageForm& form, const QImage& picture, const QImage& mask)
        : in_(in), out_(out), form_(form), picture_(picture), mask_(mask), place_(displayPlacementOf(form)) {}

    bool write(std::string* why) {
        const tmsize_t inSize = form_.tiled ? TIFFTileSize(in_) : TIFFStripSize(in_);
        const tmsize_t outSize = form_.tiled ? TIFFTileSize(out_) : TIFFStripSize(out_);
        if (inSize <= 0 || outSize <= 0) {
            *why = "its strips or tiles have no size";
            return false;
        }
        stored_.resize(size_t(inSize));
        written_.resize(size_t(outSize));
        return forEachChunk(in_, form_, [&](const KvTiffChunk& chunk) { return writeChunk(chunk, why); });
    }

private:
    bool writeChunk(const KvTiffChunk& chunk, std::string* why) {
        const tmsize_t got = form_.tiled
                                 ? TIFFReadEncodedTile(in_, chunk.index, stored_.data(), tmsize_t(stored_.size()))
                                 : TIFFReadEncodedStrip(in_, chunk.index, stored_.data(), tmsize_t(stored_.size()));
        const size_t inPixel = size_t(form_.samplesPerPixel()) * form_.bytesPerSample();
        const size_t outPixel = size_t(form_.colourSamples + 1) * form_.bytesPerSample();
        if (got < 0 || size_t(got) < (size_t(chunk.height) - 1) * chunk.rowPixels * inPixel + chunk.width * inPixel) {
            *why = "a strip or tile of the picture cannot be read again";
            return false;
        }
        // Rows are written only up to the picture's edge and the buffer is reused, so without
        // clearing, the padding of an edge tile would hold pixels of an earlier tile. Full tiles
        // overwrite the whole buffer.
        const bool partialTile = form_.tiled && (chunk.width < form_.tileWidth || chunk.height < form_.tileLength);
        if (partialTile) std::memset(written_.data(), 0, written_.size());
        for (uint32_t r = 0; r < chunk.height; ++r) {
            const uint8_t* stored = stored_.data() + size_t(r) * chunk.rowPixels * inPixel;
            uint8_t* written = written_.data() + size_t(r) * chunk.rowPixels * outPixel;
            // Both walks lead to the same pixels; they differ in line length and in pixel size, 4
            // bytes for the picture and 1 for the mask.
            const KvRowWalk shown = rowWalkOf(place_, chunk.x, chunk.y + r, picture_.bytesPerLine(), 4);
            const KvRowWalk alpha = rowWalkOf(place_, chunk.x, chunk.y + r, mask_.bytesPerLine(), 1);
            const uchar* shownStart = picture_.constBits() + shown.start;
            const uchar* alphaStart = mask_.constBits() + alpha.start;
            if (form_.bitsPerSample == 8)
                writeRow(stored, written, chunk.width, form_, shownStart, shown.step, alphaStart, alpha.step);
            else
                writeRow(reinterpret_cast<const uint16_t*>(stored), reinterpret_cast<uint16_t*>(written), chunk.width,
                         form_, shownStart, shown.step, alphaStart, alpha.step);
        }
        // A tile is stored whole even at the edge, but the last strip may be shorter: 100 rows at
        // 64 per strip leave 36 for the second.
        const tmsize_t bytes =
            form_.tiled ? tmsize_t(written_.size()) : tmsize_t(size_t(chunk.height) * chunk.rowPixels * outPixel);
        // The index from in fits out because copyLayout gave both the same tile size or rows per
        // strip.
        const tmsize_t put = form_.tiled ? TIFFWriteEncodedTile(out_, chunk.index, written_.data(), bytes)
                                         : TIFFWriteEncodedStrip(out_, chunk.index, written_.data(), bytes);
        if (put < 0) {
            *why = "writing failed";
            return false;
        }
        return true;
    }

    TIFF* in_;
    TIFF* out_;
    const KvTiffPageForm& form_;
    const QImage& picture_;
    const QImage& mask_;
    KvDisplayPlacement place_;
    std::vector<uint8_t> stored_, written_;
};

// A page the editor did not touch: its strips or tiles as the file holds
// them, still compressed.
bool copyRawPage(TIFF* in, TIFF* out, std::string* why) {
    const bool tiled = TIFFIsTiled(in) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
    std::vector<uint8_t> buffer;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t size = TIFFGetStrileByteCount(in, i);
        // An entry without data has nothing to copy and stays empty in out too.
        if (size == 0) continue;
        buffer.resize(size_t(size));
        const tmsize_t got = tiled ? TIFFReadRawTile(in, i, buffer.data(), tmsize_t(size))
                                   : TIFFReadRawStrip(in, i, buffer.data(), tmsize_t(size));
        if (got < 0) {
            *why = "another page cannot be read";
            return false;
        }
        const tmsize_t put =
            tiled ? TIFFWriteRawTile(out, i, buffer.data(), got) : TIFFWriteRawStrip(out, i, buffer.data(), got);
        if (put != got) {
            *why = "writing failed";
            return false;
        }
    }
    return true;
}

// Offsets in the new file, not in the old one; 0 means the page gets no such pointer.
struct SubDirectories {
    uint64_t exif = 0;
    uint64_t gps = 0;
};

// One EXIF or GPS directory of the current page, written into out ahead of
// the page; 0 when the page has none or it cannot be read.
template <typename ReadIn, typename CreateOut>
uint64_t copySubDirectory(TIFF* in, TIFF* out, ttag_t pointer, ReadIn readIn, CreateOut createOut, bool* ok) {
    uint64_t offset = 0;
    if (TIFFGetField(in, pointer, &offset) != 1 || offset == 0) return 0;
    // After this call the current directory of in is the sub-directory, and the caller must select
    // the page again.
    if (!readIn(in, offset)) return 0;  // a damaged directory cannot be kept
    uint64_t written = 0;
    // libtiff's directory creators drop the values held without freeing them.
    TIFFFreeDirectory(out);
    // createOut reports success as 0, the other two as non-zero. The last call stores the new
    // directory's offset in written.
    if (createOut(out) != 0 || !copyCustomTags(in, out) || !TIFFWriteCustomDirectory(out, &written)) *ok = false;
    return written;
}

bool writeSubDirectories(TIFF* in, TIFF* out, tdir_t page, SubDirectories* sub) {
    bool ok = true;
    sub->exif = copySubDirectory(in, out, TIFFTAG_EXIFIFD, TIFFReadEXIFDirectory, TIFFCreateEXIFDirectory, &ok);
    // The GPS pointer is a tag of the page, so the page must be current again before it is looked
    // up.
    if (ok && !TIFFSetDirectory(in, page)) return false;
    sub->gps = copySubDirectory(in, out, TIFFTAG_GPSIFD, TIFFReadGPSDirectory, TIFFCreateGPSDirectory, &ok);
    if (!ok || !TIFFSetDirectory(in, page)) return false;
    if (sub->exif == 0 && sub->gps == 0) return true;
    // out still has an EXIF or GPS directory current; the page's tags need an ordinary one.
    TIFFFreeDirectory(out);
    return TIFFCreateDirectory(out) == 0;
}

bool pointAtSubDirectories(TIFF* out, const SubDirectories& sub) {
    return (sub.exif == 0 || TIFFSetField(out, TIFFTAG_EXIFIFD, sub.exif) == 1) &&
           (sub.gps == 0 || TIFFSetField(out, TIFFTAG_GPSIFD, sub.gps) == 1);
}

}  // namespace

// Byte order matters beyond looks: copyRawPage moves uncompressed 16-bit samples without swapping
// them, so they read correctly only in a file of the same order.
std::string writeModeLike(TIFF* in) {
    std::string mode = TIFFIsBigEndian(in) ? "wb" : "wl";
    if (TIFFIsBigTIFF(in)) mode += '8';
    return mode;
}

bool writeBackTiff(TIFF* in, TIFF* out, const KvTiffPageForm& form, const QImage& picture, const QImage& mask,
                   tdir_t* pagesWritten, std::string* why) {
    // libtiff counts no page at all when the first page's link to the next
    // is broken, although it reads that page: the edited page is always
    // written.
    const tdir_t pages = std::max<tdir_t>(TIFFNumberOfDirectories(in), 1);
    *pagesWritten = 0;
    for (tdir_t page = 0; page < pages; ++page) {
        SubDirectories sub;
        if (!TIFFSetDirectory(in, page) || !writeSubDirectories(in, out, page, &sub)) {
            *why = "a page or its EXIF data cannot be copied";
            return false;
        }
        const bool edited = page == kEditedPage;
        // All tags go in before any pixels, because libtiff refuses to change layout fields once
        // writing has begun.
        if (!copyPageTags(in, out, edited) || !pointAtSubDirectories(out, sub)) {
            *why = "the tags cannot be copied";
            return false;
        }
        const bool written =
            edited ? EditedPageWriter(in, out, form, picture, mask).write(why) : copyRawPage(in, out, why);
        if (!written) return false;
        // This also leaves out with a fresh directory for the next page. The count goes up only
        // afterwards, so after a failure it covers just the finished pages.
        if (!TIFFWriteDirectory(out)) {
            *why = "writing failed";
            return false;
        }
        ++*pagesWritten;
    }
    return true;
}
