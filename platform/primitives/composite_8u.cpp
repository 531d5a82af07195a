#include "platform/primitives/composite_8u.h"

#include "platform/primitives/rounding.h"

namespace kvp {

Status compositeWithColour8uC4(uint8_t* bgra, int step, const uint8_t* weight, int weightStep, Size roi,
                               const uint8_t colourBgr[3], WeightOn side) {
    if (!bgra || !weight || !colourBgr) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step < roi.width * 4 || weightStep < roi.width) return kErrStep;
    const uint32_t cb = colourBgr[0], cg = colourBgr[1], cr = colourBgr[2];
    const bool onPicture = side == WeightOn::Picture;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < roi.height; ++y) {
        uint8_t* p = bgra + ptrdiff_t(y) * step;
        const uint8_t* w = weight + ptrdiff_t(y) * weightStep;
        for (int x = 0; x < roi.width; ++x, p += 4) {
            const uint32_t a = w[x];
            const uint32_t wp = onPicture ? a : 255u - a;
            const uint32_t wc = 255u - wp;
            const uint32_t b = mulDiv256HalfEven(p[0], wp) + mulDiv256HalfEven(cb, wc);
            const uint32_t g = mulDiv256HalfEven(p[1], wp) + mulDiv256HalfEven(cg, wc);
            const uint32_t r = mulDiv256HalfEven(p[2], wp) + mulDiv256HalfEven(cr, wc);
            p[0] = uint8_t(b > 255u ? 255u : b);
            p[1] = uint8_t(g > 255u ? 255u : g);
            p[2] = uint8_t(r > 255u ? 255u : r);
            p[3] = 255;
        }
    }
    return kOk;
}

Status mulC8uAC4InPlace(uint8_t value, uint8_t* bgra, int step, Size roi, int scale) {
    if (!bgra) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step < roi.width * 4) return kErrStep;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = saturateTo<uint8_t>(scaleRoundHalfEven(int64_t(v) * value, scale));
#pragma omp parallel for schedule(static)
    for (int y = 0; y < roi.height; ++y) {
        uint8_t* p = bgra + ptrdiff_t(y) * step;
        for (int x = 0; x < roi.width; ++x, p += 4) {
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        }
    }
    return kOk;
}

}  // namespace kvp
