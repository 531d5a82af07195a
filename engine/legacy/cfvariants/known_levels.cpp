// The known mask of an alpha plane from its levels, and the release of the
// solver's buffers.
#include "cfmatting/kcfmatt.h"
#include "legacy/cfvariants/levels_stretch.h"

int KCFMatt::knownMaskFromLevels(bool stretch, IMG<uchar, 1>& alpha, IMG<uchar, 1>& known, IMG<uchar, 1>& foreground) {
    int low = lo, high = hi;
    if (stretch) {
        stretchLevels(alpha, lo, hi);
        low = 0;
        high = 255;
    }
    for (int y = 0; y < foreground.roiHeight; ++y) {
        const uchar* a = alpha.roiRow(y);
        uchar* f = foreground.roiRow(y);
        for (int x = 0; x < foreground.roiWidth; ++x) f[x] = a[x] >= high ? 255 : 0;
    }
    for (int y = 0; y < known.roiHeight; ++y) {
        const uchar* a = alpha.roiRow(y);
        uchar* k = known.roiRow(y);
        for (int x = 0; x < known.roiWidth; ++x) k[x] = (a[x] <= low || a[x] >= high) ? 255 : 0;
    }
    return 0;
}
