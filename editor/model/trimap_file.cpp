#include "model/trimap_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <unistd.h>

#include "model/mask_tiff.h"
#include "model/regular_file.h"

namespace {

TrimapFile refused(const QString& path, const QString& reason) {
    return {QImage(), QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason)};
}

TrimapFile wrongSize(const QString& path, QSize found, QSize expected) {
    return refused(path, QStringLiteral("is %1 x %2 pixels, the picture is %3 x %4")
                             .arg(found.width())
                             .arg(found.height())
                             .arg(expected.width())
                             .arg(expected.height()));
}

// Each index becomes its table colour's grey in place: a second plane of
// the picture's size would be held on top of the file's (46 MB at 48 MP).
QImage greyThroughColourTable(QImage indexed) {
    const QList<QRgb> table = indexed.colorTable();
    uchar greyOf[256];
    for (int i = 0; i < 256; ++i) greyOf[i] = i < table.size() ? uchar(qGray(table[i])) : 0;
    for (int y = 0; y < indexed.height(); ++y) {
        uchar* row = indexed.scanLine(y);
        for (int x = 0; x < indexed.width(); ++x) row[x] = greyOf[row[x]];
    }
    indexed.reinterpretAsFormat(QImage::Format_Grayscale8);
    return indexed;
}

// A PNG chunk may not declare more bytes than the file holds: the decoder
// allocates and clears a chunk's declared length before it reads it, so a
// file of a few hundred bytes could ask for gigabytes. Other files pass.
bool pngChunksFitTheFile(QFile& file) {
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    constexpr qint64 kChunkFrame = 12;  // length, type, CRC
    if (file.peek(kSignature.size()) != kSignature) return true;
    const qint64 size = file.size();
    qint64 at = kSignature.size();
    while (at + kChunkFrame <= size) {
        if (!file.seek(at)) return false;
        const QByteArray head = file.read(8);
        if (head.size() != 8) return false;
        const qint64 length =
            (qint64(uchar(head[0])) << 24) | (uchar(head[1]) << 16) | (uchar(head[2]) << 8) | uchar(head[3]);
        if (at + kChunkFrame + length > size) return false;
        at += kChunkFrame + length;
        if (head.mid(4, 4) == "IEND") break;
    }
    return file.seek(0);
}

}  // namespace

TrimapFile readTrimapFile(const QString& path, QSize expected) {
    registerMaskStageTag();  // our own files carry it
    // Opened without blocking and refused unless regular: a FIFO would hold
    // the window in open() for good.
    QString why;
    const int fd = openRegularFileForReading(path, &why);
    if (fd < 0) return refused(path, QStringLiteral("cannot be read as an image (%1)").arg(why));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(path, QStringLiteral("cannot be read as an image (%1)").arg(file.errorString()));
    }
    if (!pngChunksFitTheFile(file))
        return refused(path,
                       QStringLiteral("cannot be read as an image (a part declares more bytes than the file holds)"));
    QImageReader reader(&file);
    // A file of another size is refused before it is decoded: only a trimap
    // as large as the picture is ever held.
    const QSize announced = reader.size();
    if (announced.isValid() && announced != expected) return wrongSize(path, announced, expected);
    QImage image = reader.read();
    if (image.isNull())
        return refused(path, QStringLiteral("cannot be read as an image (%1)").arg(reader.errorString()));
    if (image.size() != expected) return wrongSize(path, image.size(), expected);
    switch (image.format()) {
    case QImage::Format_Grayscale8: return {image, QString()};
    case QImage::Format_Indexed8: return {greyThroughColourTable(std::move(image)), QString()};
    default:
        return refused(path, QStringLiteral("has %1 bits per pixel; a trimap or mask is an 8-bit grey or indexed "
                                            "image")
                                 .arg(image.depth()));
    }
}
