// Small image operations the main window and the image model share.
#pragma once
#include <QImage>
#include <QRect>

// Copies the pixels of r (inclusive corners) from source to the same place
// in destination. Both are 32-bit images of one size; r lies inside them.
int copyArgbRect(const QImage& source, QImage& destination, const QRect& r);

// Exchanges the mask values 0 and 1 (the host's and the editor's meaning of
// those two bytes differ); every other value and the row padding stay.
int swapMaskZeroOne(QImage& mask);
