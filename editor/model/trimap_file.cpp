#include "model/trimap_file.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

TrimapFile refused(const QString& path, const QString& reason) {
    return {QImage(), QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason)};
}

QImage greyThroughColourTable(const QImage& indexed) {
    QImage grey(indexed.size(), QImage::Format_Grayscale8);
    const QList<QRgb> table = indexed.colorTable();
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* in = indexed.constScanLine(y);
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < indexed.width(); ++x) out[x] = in[x] < table.size() ? uchar(qGray(table[in[x]])) : 0;
    }
    return grey;
}

}  // namespace

TrimapFile readTrimapFile(const QString& path, QSize expected) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return refused(path, QStringLiteral("cannot be read as an image (%1)").arg(reader.errorString()));
    if (image.size() != expected)
        return refused(path, QStringLiteral("is %1 x %2 pixels, the picture is %3 x %4")
                                 .arg(image.width())
                                 .arg(image.height())
                                 .arg(expected.width())
                                 .arg(expected.height()));
    switch (image.format()) {
    case QImage::Format_Grayscale8: return {image, QString()};
    case QImage::Format_Indexed8: return {greyThroughColourTable(image), QString()};
    default:
        return refused(path, QStringLiteral("has %1 bits per pixel; a trimap or mask is an 8-bit grey or indexed "
                                            "image")
                                 .arg(image.depth()));
    }
}
