#include "app/picture_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include "app/kv_im_proc.h"
#include "app/straight_alpha_tiff.h"

namespace {
const char* const kFormat = "TIFF";
const int kSaveQuality = 100;
const char* const kAllocationFailure = "Error: fail to allocate memory for input file";
// Qt refuses pictures above 128 MB by default; the editor takes pictures of
// up to 256 megapixels (1 GB as 32-bit pixels) and reports larger ones.
const int kAllocationLimitMB = 1024;

[[noreturn]] void fail(const QString& text) { throw KvTextError(text.toStdString()); }
}  // namespace

QImage readPictureFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) fail(QString("Error: the file %1 does not exist.").arg(path));
    if (!info.isFile() || !info.isReadable()) fail(QString("Error: the file %1 cannot be read.").arg(path));

    QImageReader::setAllocationLimit(kAllocationLimitMB);
    QImageReader reader(path, kFormat);
    if (!reader.canRead()) fail(QString("Error: %1 is not a TIFF picture.").arg(path));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > qint64(kAllocationLimitMB) * 1024 * 1024)
        fail(kAllocationFailure);
    QImage picture = readStraightAlphaTiff(path);
    if (!picture.isNull()) return picture;
    if (!reader.read(&picture))
        fail(QString("Error: cannot read the picture in %1: %2").arg(path, reader.errorString()));
    if (picture.format() != QImage::Format_ARGB32) picture.convertTo(QImage::Format_ARGB32);
    if (picture.isNull()) fail(kAllocationFailure);
    return picture;
}

QImage newKeepMask(const QSize& size) {
    QImage mask(size, QImage::Format_Indexed8);
    if (mask.isNull()) fail(kAllocationFailure);
    QList<QRgb> greys(256);
    for (int i = 0; i < 256; ++i) greys[i] = qRgb(i, i, i);
    mask.setColorTable(greys);
    mask.fill(255);
    return mask;
}

void putMaskIntoAlpha(QImage& picture, const QImage& mask) {
    for (int y = 0; y < picture.height(); ++y) {
        uchar* pixel = picture.scanLine(y);
        const uchar* alpha = mask.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) pixel[x * 4 + 3] = alpha[x];
    }
}

void savePictureFile(const QImage& picture, const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) fail(QString("Error: cannot save %1: the file is read-only.").arg(path));
    // Encoded in memory first: the TIFF writer does not report every failed
    // write, while one write of the whole file is checked for certain.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, kFormat);
    writer.setQuality(kSaveQuality);
    if (!writer.write(picture)) fail(QString("Error: cannot save %1: %2").arg(path, writer.errorString()));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QString("Error: cannot save %1: %2").arg(path, file.errorString()));
    const QByteArray& bytes = encoded.data();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        fail(QString("Error: cannot save %1: %2").arg(path, why));
    }
    if (!file.commit()) fail(QString("Error: cannot save %1: %2").arg(path, file.errorString()));
}
