/*
 * Wraps the exact 2x resamplers so that they accept levels of other sizes. Going down, the source
 * is first halved into a work plane and that half is resized onto the target; going up, each
 * coarse plane is first resized to half of fine plane 0 and the resized set is handed on. Both
 * functions skip the resize when the size already fits.
 */
#include "legacy/resample/resample_combined.h"

#include "core/downsample.h"
#include "core/upsample.h"
#include "legacy/resample/owned_planes.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

constexpr int kMinSourceSide = 2;
constexpr int kMaxPlanes = OwnedPlanes::kMaxPlanes;

bool isExactly(const IMG<uchar, 1>& img, int w, int h) { return img.roiWidth == w && img.roiHeight == h; }

// Cubic resize of one region onto another; false when the kit refuses.
bool resizeCubic(const IMG<uchar, 1>& from, IMG<uchar, 1>& to) {
    const kvp::Size src{from.roiWidth, from.roiHeight}, dst{to.roiWidth, to.roiHeight};
    // The factors are target over source, so a width going from 5 to 8 passes 1.6. The result code
    // stays in the target's status.
    to.status = kvp::resizeSqrPixel(kvp::ResizePixel::U8C1, from.roi, src, from.step, to.roi, to.step, dst,
                                    double(dst.width) / double(src.width), double(dst.height) / double(src.height),
                                    kvp::kInterCubic, nullptr);
    return to.status == kvp::kOk;
}

}  // namespace

int CDnsampleKV2XCombined(GIMG<uchar>* src, IMG<uchar, 1>* dst, bool smooth) {
    if (!src || !dst || src->roiWidth < kMinSourceSide || src->roiHeight < kMinSourceSide) return 0;
    if (dst->roiWidth <= 0 || dst->roiHeight <= 0) return 0;
    // Integer halves drop an odd last column or row: a 7 x 5 source has the half size 3 x 2.
    const int hw = src->roiWidth / 2, hh = src->roiHeight / 2;
    if (isExactly(*dst, hw, hh)) return CDnsampleKV2X(*src, *dst, smooth);

    GIMG<uchar> half(hw, hh);
    CDnsampleKV2X(*src, half, smooth);
    return resizeCubic(half, *dst) ? 1 : 0;
}

int CUpSampleKV2XCombined(IMG<uchar, 1>** coarse, IMG<uchar, 1>** fine, int count, IMG<uchar, 1>** guide,
                          int guideCount, float sigma) {
    // The bound on count also keeps the add calls below within the four slots of OwnedPlanes.
    if (!coarse || !fine || count < 1 || count > kMaxPlanes || !coarse[0] || !fine[0]) return 0;
    const int hw = fine[0]->roiWidth / 2, hh = fine[0]->roiHeight / 2;
    if (isExactly(*coarse[0], hw, hh)) return CUpSampleKV2X(coarse, fine, count, guide, guideCount, sigma);
    if (hw <= 0 || hh <= 0) return 0;

    // Owns the resized planes until the up-sampling has returned, and frees them on the early
    // returns too.
    OwnedPlanes halves;
    for (int i = 0; i < count; ++i) {
        if (!coarse[i] || coarse[i]->roiWidth <= 0 || coarse[i]->roiHeight <= 0) return 0;
        // Each plane from its own size: planes of different sizes must not
        // be read as if they had the first plane's.
        if (!resizeCubic(*coarse[i], *halves.add(hw, hh))) return 0;
    }
    return CUpSampleKV2X(halves.data(), fine, count, guide, guideCount, sigma);
}
