// The file mode's picture: read from a TIFF file as 8-bit colour, the mask
// put into its alpha channel, and saved back without ever leaving a
// damaged file behind.
#pragma once
#include <QImage>
#include <QString>

// The picture as 32-bit ARGB (grey and 16-bit files become 8-bit colour).
// Throws KvTextError with a clear message for a missing or unreadable
// file, a file that is not a TIFF picture, or one too large to hold.
QImage readPictureFile(const QString& path);

// A mask of the picture's size, every byte KEEP (255). Throws KvTextError
// when it cannot be allocated.
QImage newKeepMask(const QSize& size);

// Byte 3 (alpha) of every pixel := the mask's byte.
void putMaskIntoAlpha(QImage& picture, const QImage& mask);

// Writes the picture beside path and renames it over path only once the
// whole file is written, so a failed save leaves the original as it was.
// Throws KvTextError saying why it failed.
void savePictureFile(const QImage& picture, const QString& path);
