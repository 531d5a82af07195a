#include "platform/primitives/composite_8u.h"

#include "platform/primitives/plane_loops.h"

namespace kvp {

Status compositeWithColour8uC4(uint8_t* bgra, int step, const uint8_t* weight, int weightStep, Size roi,
                               const uint8_t colourBgr[3], WeightOn side) {
    if (!bgra || !weight || !colourBgr) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    if (step < roi.width * 4 || weightStep < roi.width) return kErrStep;
    const uint16_t cb = colourBgr[0], cg = colourBgr[1], cr = colourBgr[2];
    const uint16_t flip = side == WeightOn::Picture ? 0 : 255;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y) {
        uint8_t* p = bgra + ptrdiff_t(y) * step;
        const uint8_t* w = weight + ptrdiff_t(y) * weightStep;
#pragma omp simd
        for (int x = 0; x < roi.width; ++x) {
            const uint16_t wp = uint16_t(w[x] ^ flip);  // 255 - w when flipped
            const uint16_t wc = uint16_t(255 - wp);
            const uint16_t b = uint16_t(mulDiv256HalfEven(p[4 * x + 0], wp) + mulDiv256HalfEven(cb, wc));
            const uint16_t g = uint16_t(mulDiv256HalfEven(p[4 * x + 1], wp) + mulDiv256HalfEven(cg, wc));
            const uint16_t r = uint16_t(mulDiv256HalfEven(p[4 * x + 2], wp) + mulDiv256HalfEven(cr, wc));
            p[4 * x + 0] = uint8_t(b > 255 ? 255 : b);
            p[4 * x + 1] = uint8_t(g > 255 ? 255 : g);
            p[4 * x + 2] = uint8_t(r > 255 ? 255 : r);
            p[4 * x + 3] = 255;
        }
    }
    return kOk;
}

}  // namespace kvp
