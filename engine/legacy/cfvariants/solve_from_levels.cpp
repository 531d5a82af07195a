// The closed-form solve of a whole alpha plane whose known pixels are the
// bytes 0 and 255 after the levels stretch.
#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "legacy/cfvariants/levels_stretch.h"
#include "platform/primitives/copy_set.h"

namespace {
constexpr int64_t kMinPixels = 10;
constexpr int64_t kMaxPixels = 25000000;
constexpr int kSizeRefused = 2;
}  // namespace

// Expects solution packed: one value for each pixel whose variableMask is 0, in row order, with no
// gaps for the others.
void KCFMatt::writeBackAlpha(const float* solution, int width, int height, const IMG<uchar, 1>& known,
                             const IMG<uchar, 1>& variableMask, IMG<uchar, 1>& out) {
    int64_t next = 0;
    for (int y = 0; y < height; ++y) {
        const uchar* v = variableMask.roiRow(y);
        const uchar* k = known.roiRow(y);
        uchar* o = out.roiRow(y);
        for (int x = 0; x < width; ++x) {
            if (v[x] != 0) continue;
            // The value is consumed even where known is set and it is then dropped; skipping it
            // there would shift the values of all later pixels.
            const float value = solution[next++];
            // Truncation toward zero; the solve clamps to 0..255.
            if (k[x] == 0) o[x] = uchar(int(value));
        }
    }
}

namespace {

// The steps both solves share: stretch, known mask, window mask, the
// builder's pass, the solve and the write-back.
template <typename Build>
int solveAlphaFromLevels(KCFMatt& m, int width, int height, IMG<uchar, 1>& alpha, Build build) {
    GIMG<uchar> known(width, height);
    GIMG<uchar> window(width, height);
    stretchLevels(alpha, m.lo, m.hi);
    // After the stretch the limits are simply the end bytes, so whatever saturated to 0 or 255
    // counts as known.
    markKnownLevels(alpha, known, 0, 255);
    progressStackTick();

    // The window mask starts as a copy because the neighbourhood step works in place, while the
    // solve and the write-back still need the per-pixel known mask.
    known.status = kvp::copy8u(known.roi, known.step, window.roi, window.step, known.roiSize());
    m.maskNeighbourhood3x3(window);
    int entryCount = 0;
    const int built = build(window, &entryCount);
    // A builder with nothing to build (4 from the float one) ends here, leaving alpha stretched
    // but not solved.
    if (built != 0) return built;
    progressStackTick();

    m.solve(width, height, entryCount, known, window, alpha);
    progressStackTick();

    KCFMatt::writeBackAlpha(m.result, width, height, known, window, alpha);
    // Released only after the write-back has read it, and nulled so that no dangling pointer stays
    // in the object.
    delete[] m.result;
    m.result = nullptr;
    return 0;
}

}  // namespace

int KCFMatt::solveFromLevels(const uchar* const* planes, int planeStep, int width, int height, IMG<uchar, 1>& alpha) {
    const int64_t pixels = int64_t(width) * int64_t(height);
    // The product is taken in 64 bits so that it cannot overflow before the limit is tested; 5000
    // x 5000 is exactly the maximum and still passes.
    if (width <= 0 || height <= 0 || pixels < kMinPixels || pixels > kMaxPixels) return kSizeRefused;
    return solveAlphaFromLevels(*this, width, height, alpha, [&](GIMG<uchar>& window, int* entryCount) {
        return buildLaplacian(window, planes, planeStep, entryCount);
    });
}

int KCFMatt::solveFromLevels_32f(IMG<float, 1>* const planes[3], IMG<uchar, 1>& alpha) {
    // The first plane sets the size for the whole solve, so the other planes and alpha must cover
    // at least that region.
    const int width = planes[0]->roiWidth, height = planes[0]->roiHeight;
    const int64_t pixels = int64_t(width) * int64_t(height);
    if (width <= 0 || height <= 0 || pixels > kMaxPixels) return kSizeRefused;
    return solveAlphaFromLevels(*this, width, height, alpha, [&](GIMG<uchar>& window, int* entryCount) {
        return buildLaplacian_32f(window, planes, entryCount);
    });
}
