// The file mode's picture: read from a TIFF file, shown as 8-bit colour,
// and written back in its own form with the mask as the edited page's
// alpha, without ever leaving a damaged file behind or overwriting a file
// another program changed meanwhile.
#pragma once
#include <QImage>
#include <QString>
#include <functional>

#include "app/file_stamp.h"
#include "app/tiff_page_form.h"

struct KvPictureFile {
    QString path;
    KvFileStamp stamp;    // the file as it was read
    KvTiffPageForm form;  // its first page, the one edited
    QImage picture;       // 32-bit ARGB, upright, opaque (see tiff_picture_reader.h)
};

// Throws KvTextError with a clear message for a missing or unreadable file,
// a file that is not a TIFF picture, a picture the editor cannot write back
// whole, or one too large to hold.
// checkSize, when given, is called with the picture's size as its header
// declares it, before any pixel is read, and may throw to refuse it.
KvPictureFile readPictureFile(const QString& path, const std::function<void(QSize)>& checkSize = {});

// A mask of the picture's size, every byte KEEP (255). Throws KvTextError
// when it cannot be allocated.
QImage newKeepMask(const QSize& size);

// Writes the file again beside its path, with the mask (the picture's size)
// as the edited page's alpha and the picture's colours where the editor
// changed them, and renames it over the path only once the whole file is
// written, so a failed save leaves the original as it was. Writes nothing
// when the file on disk is no longer the one read. Throws KvTextError
// saying why it failed.
void savePictureFile(const KvPictureFile& file, const QImage& mask);
