// The trimap/mask file reader and the stage tag over any file: what it
// accepts is an 8-bit grey plane of exactly the picture's size, and such a
// plane written with either stage reads back byte for byte with that stage.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/mask_tiff.h"
#include "model/trimap_file.h"

namespace {

// Both live until the process ends: destroying Qt's application object
// among the exit handlers crashes in Qt itself.
QCoreApplication* gApp = nullptr;
QTemporaryDir* gFolder = nullptr;
int gArgc = 1;
char gProgram[] = "fuzz_trimap_file";
char* gArgv[] = {gProgram, nullptr};

// The picture sizes the seeds are made for, and a few awkward ones.
const QSize kSizes[] = {QSize(16, 16), QSize(1, 1), QSize(7, 3), QSize(64, 48), QSize(3, 200)};

void check(bool condition) {
    if (!condition) std::abort();
}

QImage asMask(const QImage& grey) {
    QImage mask(grey.size(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) table << qRgb(i, i, i);
    mask.setColorTable(table);
    for (int y = 0; y < grey.height(); ++y) std::memcpy(mask.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    return mask;
}

// The folder is removed by hand at exit: its owner is never destroyed.
void removeFolder() { gFolder->remove(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = new QCoreApplication(gArgc, gArgv);
    gFolder = new QTemporaryDir(QStringLiteral("/tmp/kv_fuzz_trimap_XXXXXX"));
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QSize expected = kSizes[data[0] % (sizeof kSizes / sizeof kSizes[0])];
    const QString path = gFolder->filePath("input.tiff");
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const TrimapFile loaded = readTrimapFile(path, expected);
    if (!loaded.ok()) {
        check(loaded.grey.isNull());
        return 0;
    }
    check(loaded.grey.size() == expected && loaded.grey.format() == QImage::Format_Grayscale8);
    const uchar first = *loaded.grey.constBits();
    (void)maskFileStage(path, first);

    const QString copy = gFolder->filePath("copy.tiff");
    const MaskFileStage stage = (first & 1) ? MaskFileStage::Trimap : MaskFileStage::Mask;
    check(writeMaskTiff(copy, asMask(loaded.grey), stage).isEmpty());
    const TrimapFile again = readTrimapFile(copy, expected);
    check(again.ok() && maskFileStage(copy, first ^ 2) == stage);
    for (int y = 0; y < expected.height(); ++y)
        check(std::memcmp(again.grey.constScanLine(y), loaded.grey.constScanLine(y), size_t(expected.width())) == 0);
    return 0;
}
