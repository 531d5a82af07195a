/*
 * Computes an alpha matte in the caller's mask, guided by three colour planes. kvMaskAlpha checks
 * the record, wraps its memory, backs up the mask and asks maskAlphaScale for a path. The direct
 * path solves on the full planes; the others go through solveReduced, which shrinks planes and
 * mask, solves there and up-samples the alpha into the full mask. The mask is input and output at
 * once, so the backup must exist before a solve starts: it undoes a failed solve and supplies the
 * entry bytes for the final mark restoration.
 */
#include "legacy/maskalpha/mask_alpha.h"

#include <cmath>
#include <stdexcept>

#include "cfmatting/kcfmatt.h"
#include "core/bilateral_rgb.h"
#include "core/downsample.h"
#include "core/memory_budget.h"
#include "core/progress_stack.h"
#include "core/upsample.h"
#include "legacy/cfvariants/levels_stretch.h"
#include "legacy/progress/progress_kick.h"
#include "legacy/resample/owned_planes.h"
#include "legacy/resample/resample_combined.h"
#include "platform/primitives/copy_set.h"

namespace {

// Scale rule: work of 12 per pixel and 1920 per load unit against 1000
// times the pixel budget.
constexpr double kBudgetUnit = 1000.0;
// Used when the budget is 0 or negative, and equal to a budget of 500000. A budget of 1 already
// gives 1000, above the smallest denominator.
constexpr double kNoBudgetDenominator = 500000000.0;
constexpr double kSmallestDenominator = 10.0;
constexpr float kLoadWeight = 1920.0f;
constexpr double kPixelWeight = 12.0;
constexpr int64_t kDirectMaxPixels = 1500000;
constexpr float kDirectMaxLoad = 400000.0f;
constexpr double kHalfMaxFactor = 2.0;

constexpr float kLevelSharpen = 3.0f;
constexpr float kUpsampleSigma = 10.0f;
constexpr float kLevelRangeSigma = 10.0f;
constexpr int kPlaneCount = 3;
constexpr int kFailureBase = -1000;

// Frames the up-sampling leaves unset on each path: left, top, right, bottom.
constexpr int kHalfFrame[4] = {1, 1, 3, 3};
constexpr int kScaledFrame[4] = {2, 2, 9, 9};

using Plane = IMG<uchar, 1>;

// The backup's guard row is tested as it goes; its code, or 0.
int releaseBackup(GIMG<uchar>*& backup) noexcept {
    // The caller's pointer is cleared before the delete, so a later call from a catch block
    // deletes null, which does nothing, rather than the same image twice.
    GIMG<uchar>* p = backup;
    backup = nullptr;
    try {
        delete p;
    } catch (int code) {
        return code;
    }
    return 0;
}

// A resampler that refuses leaves the mask unfinished: a failure, not a result.
void require(int resampled, const char* what) {
    if (resampled != 1) throw std::runtime_error(what);
}

// The raw pointers refer to images held by `planes`, so they are valid no longer than this struct.
struct Reduced {
    OwnedPlanes planes;
    Plane* colour[kPlaneCount];
    Plane* mask;
    Reduced(int w, int h) {
        for (Plane*& p : colour) p = planes.add(w, h);
        mask = planes.add(w, h);
    }
};

// Solves at a reduced size and brings the alpha back guided by the full
// planes; `half` selects the exact-half resamplers, else the combined ones.
void solveReduced(GIMG<uchar>* const full[kPlaneCount], GIMG<uchar>& mask, int w2, int h2, bool half,
                  const MaskAlphaEnv& env, int reserved1, int solverHi, int solverLo, int stretchHi, int stretchLo) {
    // Halving a side of 1 gives 0. Throwing here lets kvMaskAlpha put the mask back and return its
    // failure code.
    if (w2 < 1 || h2 < 1) throw std::runtime_error("picture too narrow to reduce");
    Reduced reduced(w2, h2);
    WorkerFailure failure;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < kPlaneCount; ++i)
        failure.run([&] {
            if (half) CDnsampleKV2X(*full[i], *reduced.colour[i], true);
            else require(CDnsampleKV2XCombined(full[i], reduced.colour[i], true), "plane reduction failed");
        });
    // Must follow the loop directly: a plane that failed to shrink would otherwise guide the
    // solve. The exception leaves here on the calling thread.
    failure.rethrow();
    if (half) CDnsampleKV2X(mask, *reduced.mask, false);
    else require(CDnsampleKV2XCombined(&mask, reduced.mask, false), "mask reduction failed");
    progressStackTick();

    // Overwrites the reduced mask with alpha. The full mask still holds the entry marks until the
    // up-sampling below writes it.
    env.levelSolve(reduced.colour, reduced.mask, reserved1, solverHi, solverLo, stretchHi, stretchLo);

    Plane* coarse[1] = {reduced.mask};
    Plane* fine[1] = {&mask};
    Plane* guide[kPlaneCount] = {full[0], full[1], full[2]};
    const int* frame = half ? kHalfFrame : kScaledFrame;
    if (half) require(CUpSampleKV2X(coarse, fine, 1, guide, kPlaneCount, kUpsampleSigma), "alpha up-sampling failed");
    else
        require(CUpSampleKV2XCombined(coarse, fine, 1, guide, kPlaneCount, kUpsampleSigma), "alpha up-sampling failed");
    // Fills the unset frame from the nearest valid pixels. This comes last because the up-sampling
    // has to have written those pixels first.
    mask.replicateBorder(frame[0], frame[1], frame[2], frame[3]);
}

void restoreMarks(const Plane& backup, Plane& mask) {
    // Each row is written by one thread. Pictures below 65536 pixels, such as 255 x 255, run on a
    // single thread.
    const int w = mask.roiWidth, h = mask.roiHeight;
#pragma omp parallel for schedule(static) if (int64_t(w) * h >= (1 << 16))
    for (int y = 0; y < h; ++y) {
        const uchar* o = backup.roiRow(y);
        uchar* r = mask.roiRow(y);
        for (int x = 0; x < w; ++x) r[x] = restoreMaskMark(o[x], r[x]);
    }
}

void copyPlane(const Plane& from, Plane& to) {
    to.status = kvp::copy8u(from.roi, from.step, to.roi, to.step, to.roiSize());
}

bool recordUsable(const KVPSStructMsk* rec) {
    // Samples are single bytes, so a step shorter than the width would make rows overlap; negative
    // steps are refused by the same test.
    if (!rec || !rec->planes || !rec->mask || rec->width <= 0 || rec->height <= 0) return false;
    for (int i = 0; i < kPlaneCount; ++i)
        if (!rec->planes[i]) return false;
    return rec->planeStep >= rec->width && rec->maskStep >= rec->width;
}

}  // namespace

// Keeps computed extremes apart from marks: afterwards 0 appears just where the entry was 0, and
// 255 just where it was 255. It does not force the marks back, so entry 0 with computed 37 stays
// 37.
uchar restoreMaskMark(uchar entry, uchar computed) {
    if (computed == 0 && entry != 0) return 1;
    if (computed == 255 && entry != 255) return 254;
    return computed;
}

MaskAlphaScale maskAlphaScale(int budget, float computeLoad, int width, int height) {
    double denominator = double(budget) * kBudgetUnit;
    if (denominator < kSmallestDenominator) denominator = kNoBudgetDenominator;
    const double work = double(computeLoad * kLoadWeight) + double(width) * double(height) * kPixelWeight;
    // The square root turns an area ratio into a reduction per side. With budget 12000, load 0 and
    // 3000 x 3000 pixels, work is 108 million against 12 million, so the factor is 3 and the path
    // is Scaled, solving at 1000 x 1000.
    const double factor = std::sqrt(work / denominator);
    const int64_t pixels = int64_t(width) * int64_t(height);
    // A small factor is not enough for the direct path: 2000 x 1000 pixels exceed the pixel limit
    // and go to Half even when the factor is below 1.
    if (factor <= 1.0 && pixels < kDirectMaxPixels && computeLoad < kDirectMaxLoad)
        return {MaskAlphaPath::Direct, factor};
    if (factor <= kHalfMaxFactor) return {MaskAlphaPath::Half, factor};
    return {MaskAlphaPath::Scaled, factor};
}

int maskAlphaLevel(IMG<uchar, 1>* const planes[3], IMG<uchar, 1>* mask, int, int solverHi, int solverLo, int stretchHi,
                   int stretchLo) {
    const int w = planes[0]->roiWidth, h = planes[0]->roiHeight;
    // This one step is passed for all three colour planes, so they must share it, as the planes of
    // a record do through planeStep.
    const int step = planes[0]->step;
    uchar* colour[kPlaneCount] = {planes[0]->roi, planes[1]->roi, planes[2]->roi};
    {
        // The inner block destroys the solver before the bilateral filter starts.
        KCFMatt matt;
        matt.lo = uchar(solverLo);
        matt.hi = uchar(solverHi);
        matt.level = kLevelSharpen;
        matt.solveLevels(colour, step, w, h, mask->roi, mask->step);
        progressStackTick();
    }
    uchar* filtered[1] = {mask->roi};
    // The mask is smoothed in place with the colour planes as guide. The stretch follows, so it
    // acts on smoothed values.
    CBLFRGB(w, h, filtered, mask->step, 1, colour, step, kBilateralGuideCount, kBilateralRadius, kLevelRangeSigma,
            kBilateralSpatialSigma, kBilateralRegulariser);
    progressStackTick();
    stretchLevels(*mask, stretchLo, stretchHi);
    return 1;
}

MaskAlphaEnv defaultMaskAlphaEnv() { return {&memoryBudget, &maskAlphaLevel}; }

int kvMaskAlpha(KVPSStructMsk* rec, int reserved1, float computeLoad, int solverHi, int solverLo, int stretchHi,
                int stretchLo, int reserved2) {
    return kvMaskAlpha(rec, reserved1, computeLoad, solverHi, solverLo, stretchHi, stretchLo, reserved2,
                       defaultMaskAlphaEnv());
}

int kvMaskAlpha(KVPSStructMsk* rec, int reserved1, float computeLoad, int solverHi, int solverLo, int stretchHi,
                int stretchLo, int, const MaskAlphaEnv& env) {
    // No callback of its own: reports go to whatever the progress stack
    // holds (every export clears its callback on return).
    if (!recordUsable(rec)) return kFailureBase;
    const int width = rec->width, height = rec->height;
    GIMG<uchar>* backup = nullptr;
    GIMG<uchar> mask(width, height, rec->mask, rec->maskStep);
    try {
        GIMG<uchar> p0(width, height, rec->planes[0], rec->planeStep);
        GIMG<uchar> p1(width, height, rec->planes[1], rec->planeStep);
        GIMG<uchar> p2(width, height, rec->planes[2], rec->planeStep);
        GIMG<uchar>* planes[kPlaneCount] = {&p0, &p1, &p2};
        // Held by a raw pointer because deleting it can throw an int, which releaseBackup turns
        // into a result code.
        backup = new GIMG<uchar>(width, height);
        copyPlane(mask, *backup);

        const MaskAlphaScale scale = maskAlphaScale(env.budget(), computeLoad, width, height);
        try {
            if (scale.path == MaskAlphaPath::Direct) {
                // An array of GIMG pointers does not convert to an array of Plane pointers, though
                // each single pointer does.
                Plane* level[kPlaneCount] = {&p0, &p1, &p2};
                env.levelSolve(level, &mask, reserved1, solverHi, solverLo, stretchHi, stretchLo);
            } else if (scale.path == MaskAlphaPath::Half) {
                solveReduced(planes, mask, width / 2, height / 2, true, env, reserved1, solverHi, solverLo, stretchHi,
                             stretchLo);
            } else {
                // The sizes are truncated, and the factor is above 2 on this path, so a side of 2
                // becomes 0 and is refused by solveReduced.
                solveReduced(planes, mask, int(width / scale.factor), int(height / scale.factor), false, env, reserved1,
                             solverHi, solverLo, stretchHi, stretchLo);
            }
        } catch (...) {
            // The caller's mask goes back to what it held on entry.
            copyPlane(*backup, mask);
            throw;
        }
        restoreMarks(*backup, mask);
        const int released = releaseBackup(backup);
        return released ? released + kFailureBase : 1;
    } catch (int code) {
        // The code from the release is dropped here, so the first failure is the one reported.
        releaseBackup(backup);
        return code + kFailureBase;
    } catch (...) {
        releaseBackup(backup);
        return kFailureBase;
    }
}
