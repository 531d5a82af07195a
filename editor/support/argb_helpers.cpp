#include "support/argb_helpers.h"

#include <cstring>
#include <utility>

int copyArgbRect(const QImage& source, QImage& destination, const QRect& r) {
    // A colour plane that never changed is a view of the picture: nothing to copy.
    if (source.constBits() == std::as_const(destination).constBits() &&
        source.bytesPerLine() == destination.bytesPerLine())
        return 0;
    // A plane Qt could not give bytes of its own: the destination keeps its pixels.
    if (source.isNull()) return -1;
    const size_t rowBytes = static_cast<size_t>(r.right() - r.left() + 1) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(destination.scanLine(y) + r.left() * 4, source.constScanLine(y) + r.left() * 4, rowBytes);
    return 0;
}

int swapMaskZeroOne(QImage& mask) {
    for (int y = 0; y < mask.height(); ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            if (row[x] == 0) row[x] = 1;
            else if (row[x] == 1) row[x] = 0;
        }
    }
    return 0;
}
