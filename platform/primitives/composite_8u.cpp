/*
 * Blends a constant colour into a four-byte-pixel picture in place. The shorter public overload
 * asks hasWideRows which row loop to use and forwards to the longer one, which checks its
 * arguments, turns the side into a flip mask and sends each row through runRow to compositeRow.
 * There a pixel is loaded as one 32-bit word, its three colour channels are blended by mixed, and
 * the word is stored back.
 */
#include "platform/primitives/composite_8u.h"

#include "platform/primitives/pixel_word.h"
#include "platform/primitives/plane_loops.h"
#include "platform/primitives/wide_rows.h"

namespace kvp {

namespace {

// One channel: picture and colour each weighted and divided by 256, then
// summed with saturation.
inline uint32_t mixed(int32_t picture, int32_t wp, int32_t colour, int32_t wc) {
    // The two weights add up to 255 while the divisor is 256, so full weight does not quite keep a
    // value: 255 * 255 / 256 rounds to 254. Each product is rounded before the sum, not the sum as
    // a whole.
    const int32_t v = mulShiftHalfEven32(picture, wp, 8) + mulShiftHalfEven32(colour, wc, 8);
    return uint32_t(v > 255 ? 255 : v);
}

[[gnu::always_inline]] inline void compositeRow(uint8_t* p, const uint8_t* w, int width, int32_t flip, int32_t cb,
                                                int32_t cg, int32_t cr) {
#pragma omp simd
    for (int x = 0; x < width; ++x) {
        // The mask keeps the choice of side out of the loop: with flip 255, w = 200 gives wp = 55
        // and wc = 200.
        const int32_t wp = int32_t(w[x]) ^ flip;  // 255 - w when flipped
        const int32_t wc = 255 - wp;
        const uint32_t pixel = loadPixel(p + 4 * x);
        const uint32_t out = kAlphaBits | mixed(channelOf(pixel, 0), wp, cb, wc) |
                             (mixed(channelOf(pixel, 1), wp, cg, wc) << 8) |
                             (mixed(channelOf(pixel, 2), wp, cr, wc) << 16);
        storePixel(p + 4 * x, out);
    }
}

}  // namespace

Status compositeWithColour8uC4(uint8_t* bgra, int step, const uint8_t* weight, int weightStep, Size roi,
                               const uint8_t colourBgr[3], WeightOn side) {
    return compositeWithColour8uC4(bgra, step, weight, weightStep, roi, colourBgr, side, hasWideRows());
}

Status compositeWithColour8uC4(uint8_t* bgra, int step, const uint8_t* weight, int weightStep, Size roi,
                               const uint8_t colourBgr[3], WeightOn side, bool wideRows) {
    if (!bgra || !weight || !colourBgr) return kErrNullPtr;
    if (isEmpty(roi)) return kErrSize;
    // A step shorter than its row would make rows overlap, and threads would then write the same
    // pixels. Negative steps fail here too.
    if (step < roi.width * 4 || weightStep < roi.width) return kErrStep;
    const int32_t cb = colourBgr[0], cg = colourBgr[1], cr = colourBgr[2];
    const int32_t flip = side == WeightOn::Picture ? 0 : 255;
#pragma omp parallel for schedule(static) if (detail::worthParallel(roi))
    for (int y = 0; y < roi.height; ++y)
        runRow<compositeRow>(wideRows, bgra + ptrdiff_t(y) * step, weight + ptrdiff_t(y) * weightStep, roi.width, flip,
                             cb, cg, cr);
    return kOk;
}

}  // namespace kvp
