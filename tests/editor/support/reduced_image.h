// A picture reduced by a whole factor, worked pixel by pixel: each pixel the
// mean of its factor x factor block (fewer pixels where the right or bottom
// edge cuts the block), byte by byte, rounded half up. What a reduced
// display image must hold.
#pragma once
#include <QImage>
#include <algorithm>

inline QImage reducedBy(const QImage& full, int factor) {
    if (factor == 1) return full;
    const int w = (full.width() + factor - 1) / factor, h = (full.height() + factor - 1) / factor;
    QImage out(w, h, QImage::Format_ARGB32);
    for (int oy = 0; oy < h; ++oy)
        for (int ox = 0; ox < w; ++ox) {
            int sum[4] = {0, 0, 0, 0}, n = 0;
            for (int y = oy * factor; y < std::min(full.height(), (oy + 1) * factor); ++y)
                for (int x = ox * factor; x < std::min(full.width(), (ox + 1) * factor); ++x, ++n)
                    for (int c = 0; c < 4; ++c) sum[c] += full.constScanLine(y)[x * 4 + c];
            for (int c = 0; c < 4; ++c) out.scanLine(oy)[ox * 4 + c] = uchar((sum[c] + n / 2) / n);
        }
    return out;
}
