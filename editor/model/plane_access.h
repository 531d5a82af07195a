// Addresses of pixels inside a plane. Written through the image's own
// pointer, never a copy of it: a copy of an image that wraps a shared
// segment would detach on its first write and the edit would miss the
// segment.
#pragma once
#include <QImage>
#include <QRect>

inline uchar* pixelAt(QImage& image, int x, int y) {
    return image.bits() + qsizetype(y) * image.bytesPerLine() + qsizetype(x) * (image.depth() / 8);
}

inline const uchar* pixelAt(const QImage& image, int x, int y) {
    return image.constBits() + qsizetype(y) * image.bytesPerLine() + qsizetype(x) * (image.depth() / 8);
}

inline int stepOf(const QImage& image) { return int(image.bytesPerLine()); }

// Copies the rectangle (inside both images, same depth) from one plane to
// another; a large one row-parallel (whole pictures at 48 MP are 183 MB).
void copyRect(const QImage& from, QImage& to, const QRect& rect);

// Bytes from which a copy or comparison over rows is worth the workers'
// wake-up: smaller boxes (a brush stroke's) stay on the calling thread.
constexpr qint64 kParallelBytes = qint64(4) << 20;
