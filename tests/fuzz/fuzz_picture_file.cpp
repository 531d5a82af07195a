// The file mode's picture file: the bytes as a TIFF file, read as the
// editor reads it; a picture it takes gets a mask drawn from the bytes and
// is written back as OK writes it; the file written must read again as the
// same picture, and its first page's alpha must be the mask at the file's
// depth. A refused file or save is fine; a crash, a sanitizer report, a
// picture that changes or a wrong alpha is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/picture_file.h"
#include "app/tiff_handle.h"
#include "app/tiff_picture_reader.h"
#include "binding/kv_im_proc.h"

namespace {

// Keeps each run within the fuzzer's memory limit; the editor's own limit
// (256 megapixels) is checked by its tests.
const uint64_t kMostPixels = uint64_t(1) << 22;

std::string scratchPath() {
    static const std::string path = "/tmp/kv-fuzz-picture-" + std::to_string(getpid()) + ".tif";
    return path;
}

bool writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

bool smallEnough(const std::string& path) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFClose(tif);
    return uint64_t(width) * height <= kMostPixels;
}

QImage maskFrom(QSize size, const uint8_t* data, size_t count) {
    QImage mask = newKeepMask(size);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < size.width(); ++x) row[x] = data[(size_t(y) * size.width() + x) % count];
    }
    return mask;
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

// The first page's alpha sample of every pixel equals the mask's byte at
// the place the editor showed it, scaled to the file's depth.
void checkAlpha(const std::string& path, const QImage& mask) {
    KvTiffHandle tif = KvTiffHandle::overFd(::open(path.c_str(), O_RDONLY), path, "r");
    if (!tif) finding("the file written cannot be opened");
    const KvTiffPageForm form = tiffPageFormOf(tif.get(), path);
    if (!form.hasAlpha) finding("the file written has no alpha");
    const KvDisplayPlacement place = displayPlacementOf(form);
    const int spp = form.samplesPerPixel(), bytes = form.bytesPerSample();
    const tmsize_t size = form.tiled ? TIFFTileSize(tif.get()) : TIFFStripSize(tif.get());
    std::vector<uint8_t> chunkBytes(size_t(size > 0 ? size : 0));
    forEachChunk(tif.get(), form, [&](const KvTiffChunk& chunk) {
        const tmsize_t got = form.tiled ? TIFFReadEncodedTile(tif.get(), chunk.index, chunkBytes.data(), size)
                                        : TIFFReadEncodedStrip(tif.get(), chunk.index, chunkBytes.data(), size);
        if (got < 0) finding("the file written cannot be decoded");
        for (uint32_t r = 0; r < chunk.height; ++r)
            for (uint32_t c = 0; c < chunk.width; ++c) {
                const uint8_t* pixel = chunkBytes.data() + (size_t(r) * chunk.rowPixels + c) * spp * bytes;
                const KvRowWalk walk = rowWalkOf(place, chunk.x + c, chunk.y + r, mask.bytesPerLine(), 1);
                const uint32_t expected = mask.constBits()[walk.start] * (bytes == 1 ? 1u : 257u);
                const uint32_t alpha = bytes == 1 ? pixel[spp - 1] : reinterpret_cast<const uint16_t*>(pixel)[spp - 1];
                if (alpha != expected) finding("the alpha is not the mask");
            }
        return true;
    });
}

void roundTrip(const std::string& path, const uint8_t* data, size_t size) {
    KvPictureFile file;
    try {
        file = readPictureFile(QFile::decodeName(path.c_str()));
    } catch (const KvTextError&) {
        return;  // refused, with a message
    }
    const QImage mask = maskFrom(file.picture.size(), data, size);
    try {
        savePictureFile(file, mask);
    } catch (const KvTextError&) {
        return;  // a page it cannot copy, say: the original stays
    }
    KvPictureFile again;
    try {
        again = readPictureFile(QFile::decodeName(path.c_str()));
    } catch (const KvTextError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        finding("the file written is refused");
    }
    if (again.picture != file.picture) finding("the picture changed");
    checkAlpha(path, mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path = scratchPath();
    if (!writeBytes(path, data, size)) return 0;
    if (smallEnough(path)) {
        try {
            roundTrip(path, data, size);
        } catch (const std::bad_alloc&) {}
    }
    std::remove(path.c_str());
    return 0;
}
