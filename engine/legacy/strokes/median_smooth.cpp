/*
 * Smooths a plane in two passes, a median from the plane into a scratch image and a Gaussian from
 * there back into the plane. The size picks the mask and the two margins, and each pass covers the
 * plane less its margin.
 */
#include "core/img.h"
#include "legacy/strokes/gradient_line.h"
#include "platform/primitives/median_cross_square.h"
#include "platform/primitives/morph_gauss_8u.h"

namespace kvlegacy {
namespace {

struct SmoothPlan {
    // gaussMargin is medianMargin plus 2, the reach of a 5 x 5 kernel: 1 + 2 = 3 and 2 + 2 = 4. A
    // new size must keep this relation.
    int medianMask, medianMargin, gaussMargin;
};

bool planFor(int size, SmoothPlan* plan) {
    if (size == 0) *plan = {3, 1, 3};
    else if (size == 1) *plan = {5, 2, 4};
    else return false;
    return true;
}

kvp::Size inset(int width, int height, int margin) { return {width - 2 * margin, height - 2 * margin}; }

}  // namespace

int medianSmooth8u(uint8_t* plane, int step, int width, int height, int size) {
    SmoothPlan plan;
    if (!plane || !planFor(size, &plan)) return 1;
    const kvp::Size medianRegion = inset(width, height, plan.medianMargin);
    const kvp::Size gaussRegion = inset(width, height, plan.gaussMargin);
    // The Gaussian region is the smaller one, so this covers the median region too. At size 0 a
    // width of 6 leaves 6 - 2 * 3 = 0 columns.
    if (kvp::isEmpty(gaussRegion)) return 1;
    GIMG<uchar> scratch(width, height);
    auto at = [](uint8_t* base, int rowStep, int margin) { return base + ptrdiff_t(margin) * rowStep + margin; };
    scratch.status =
        kvp::medianCross8u(at(plane, step, plan.medianMargin), step, at(scratch.roi, scratch.step, plan.medianMargin),
                           scratch.step, medianRegion, plan.medianMask);
    scratch.status = kvp::filterGauss5x5_8u(at(scratch.roi, scratch.step, plan.gaussMargin), scratch.step,
                                            at(plane, step, plan.gaussMargin), step, gaussRegion);
    return 1;
}

}  // namespace kvlegacy
