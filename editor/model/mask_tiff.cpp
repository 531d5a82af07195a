/*
 * Saves a mask as a palette TIFF that carries its stage in a tag, and finds the stage of a file
 * again. Both directions register the tag before they open a handle, since libtiff has to know a
 * field before it can set or read it. A save fills and closes a temporary file, and only then
 * renames it over the target. A lookup trusts the tag first and turns to the first mask byte when
 * no usable tag is found. The registration lasts for the process, while the silenced message
 * handlers are put back at the end of each call.
 */
#include "model/mask_tiff.h"

#include <tiffio.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include <unistd.h>

#include "model/regular_file.h"

namespace {

// A private tag number (the range 32768..65535 is kept for private use).
constexpr ttag_t kStageTag = 50871;
// These numbers are stored in saved files: renumbering them would make stageTag misread or ignore
// existing ones.
constexpr uint16_t kStageTrimap = 1;
constexpr uint16_t kStageMask = 2;
constexpr uchar kLegacyTrimapBit = 2;

// The extender that was installed before ours, set once by registerMaskStageTag and called on from
// addStageTag so that its tags keep working.
TIFFExtendProc previousExtender = nullptr;

// libtiff calls this for each handle it sets up. The field is declared as one SHORT without a
// count, so TIFFSetField takes the bare value and TIFFGetField fills a single uint16_t.
void addStageTag(TIFF* tiff) {
    static const TIFFFieldInfo stageField[] = {
        {kStageTag, 1, 1, TIFF_SHORT, FIELD_CUSTOM, 1, 0, const_cast<char*>("KvMaskStage")}};
    TIFFMergeFieldInfo(tiff, stageField, 1);
    if (previousExtender) previousExtender(tiff);
}

void quietHandler(const char*, const char*, va_list) {}

// libtiff reports through process-wide handlers; silence them for our calls.
class QuietTiff {
public:
    // Each setter returns the handler it replaces, which the destructor puts back. Declare the
    // object before opening a handle, so that messages from the open are silenced too.
    QuietTiff() : error_(TIFFSetErrorHandler(quietHandler)), warning_(TIFFSetWarningHandler(quietHandler)) {}
    ~QuietTiff() {
        TIFFSetErrorHandler(error_);
        TIFFSetWarningHandler(warning_);
    }

private:
    TIFFErrorHandler error_;
    TIFFErrorHandler warning_;
};

bool writeTiff(TIFF* tiff, const QImage& mask, MaskFileStage stage) {
    const uint32_t width = uint32_t(mask.width());
    const uint32_t height = uint32_t(mask.height());
    std::vector<uint16_t> greyRamp(256);
    // Colour table entries are 16 bits wide; 257 spreads 0..255 over the full range, as 255 * 257
    // = 65535 and 128 * 257 = 32896.
    for (int i = 0; i < 256; ++i) greyRamp[size_t(i)] = uint16_t(i * 257);
    // The order matters: TIFFDefaultStripSize works from the width and sample layout set before
    // it. The chain stops at the first field refused.
    const bool fieldsSet =
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) &&
        TIFFSetField(tiff, TIFFTAG_COLORMAP, greyRamp.data(), greyRamp.data(), greyRamp.data()) &&
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)) &&
        TIFFSetField(tiff, kStageTag, stage == MaskFileStage::Trimap ? kStageTrimap : kStageMask);
    if (!fieldsSet) return false;
    std::vector<uchar> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(int(y));
        // TIFFWriteScanline takes a writable buffer and may alter it, so it gets a copy and the
        // mask stays as it was. Copying width bytes also leaves out row padding.
        std::copy(line, line + width, row.begin());
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) return false;
    }
    // Written here rather than left to TIFFClose, which returns nothing and so could not report a
    // failure.
    return TIFFWriteDirectory(tiff) != 0;
}

// Gives no stage when the file can't be opened, is not a TIFF, lacks the tag or holds an unknown
// value in it; the caller then falls back to the first byte.
std::optional<MaskFileStage> stageTag(const QString& path) {
    registerMaskStageTag();
    QuietTiff quiet;
    const int fd = openRegularFileForReading(path, nullptr);
    if (fd < 0) return std::nullopt;
    // TIFFClose closes the descriptor; a failed TIFFFdOpen leaves it to us.
    TIFF* tiff = TIFFFdOpen(fd, QFile::encodeName(path).constData(), "r");
    if (!tiff) {
        ::close(fd);
        return std::nullopt;
    }
    uint16_t value = 0;
    std::optional<MaskFileStage> stage;
    if (TIFFGetField(tiff, kStageTag, &value) == 1) {
        if (value == kStageTrimap) stage = MaskFileStage::Trimap;
        if (value == kStageMask) stage = MaskFileStage::Mask;
    }
    TIFFClose(tiff);
    return stage;
}

}  // namespace

void registerMaskStageTag() {
    static std::once_flag once;
    // Once only: a second registration would store addStageTag as its own predecessor, and it
    // would then call itself without end.
    std::call_once(once, [] { previousExtender = TIFFSetTagExtender(addStageTag); });
}

QString writeMaskTiff(const QString& path, const QImage& mask, MaskFileStage stage) {
    // writeTiff copies one byte per pixel from each row, which holds only at a depth of 8.
    if (mask.isNull() || mask.depth() != 8) return QStringLiteral("the mask is not an 8-bit image");
    registerMaskStageTag();
    const QFileInfo target(path);
    // Placed in the target's own folder because rename can't move a file across file systems. For
    // mask.tif the template is .mask.tif.XXXXXX.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.%1.XXXXXX").arg(target.fileName()));
    if (!temporary.open()) return QStringLiteral("cannot write in %1").arg(target.absolutePath());
    // Only the unique name is needed from here on: closing keeps the file, and libtiff opens it by
    // name.
    temporary.close();
    // The temporary file is private; the saved file is readable like any other.
    temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QuietTiff quiet;
    TIFF* tiff = TIFFOpen(QFile::encodeName(temporary.fileName()).constData(), "w");
    if (!tiff) return QStringLiteral("cannot write %1").arg(temporary.fileName());
    const bool written = writeTiff(tiff, mask, stage);
    // Closed before the result is looked at, so the handle is released on failure too. The early
    // returns leave auto-removal on, which deletes the partial file.
    TIFFClose(tiff);
    if (!written) return QStringLiteral("writing %1 failed").arg(target.fileName());
    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return QStringLiteral("cannot replace %1").arg(target.fileName());
    // The temporary name no longer exists after the rename, so there is nothing left to remove.
    temporary.setAutoRemove(false);
    return {};
}

// Without a tag, a first byte of 126 or 255 has bit 1 set and means a trimap, while 0 or 1 means a
// mask.
MaskFileStage maskFileStage(const QString& path, uchar firstMaskByte) {
    if (const auto tagged = stageTag(path)) return *tagged;
    return (firstMaskByte & kLegacyTrimapBit) ? MaskFileStage::Trimap : MaskFileStage::Mask;
}
