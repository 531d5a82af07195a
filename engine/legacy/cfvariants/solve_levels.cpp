// The levels solve on a caller's alpha buffer: a work copy, the solve, the
// sharpening of a solved alpha, the copy back.
#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "platform/primitives/copy_set.h"

namespace {
constexpr float kSharpenThreshold = 0.2f;
constexpr int kSizeRefused = 2;
}  // namespace

int KCFMatt::solveLevels(const uchar* const* planes, int planeStep, int width, int height, uchar* alpha,
                         int alphaStep) {
    if (width <= 0 || height <= 0 || !alpha) return kSizeRefused;
    GIMG<uchar> caller(width, height, alpha, alphaStep);
    GIMG<uchar> work(width, height);
    work.status = kvp::copy8u(caller.roi, caller.step, work.roi, work.step, work.roiSize());

    const int solved = solveFromLevels(planes, planeStep, width, height, work);
    progressStackTick();
    // Only a solved alpha is sharpened; the result travels on either way.
    if (solved == 0 && level > kSharpenThreshold) sharpenAlpha(work);

    caller.status = kvp::copy8u(work.roi, work.step, caller.roi, caller.step, work.roiSize());
    return solved;
}
