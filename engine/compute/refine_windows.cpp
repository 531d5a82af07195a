/*
 * Covers a level with overlapping windows and re-solves the unknown pixels of each. The budget
 * gives a window side, the side gives a size and step per axis, and the walk turns these into
 * origins and band widths. Each result goes straight into the alpha plane, so a later window
 * starts from, and is held to, what earlier ones left. All windows share two work images, so they
 * must run one after another.
 */
#include "compute/refine_windows.h"

#include <algorithm>
#include <cmath>

#include "cfmatting/kcfmatt.h"
#include "compute/mark_count.h"
#include "core/bilateral_rgb.h"
#include "core/memory_budget.h"
#include "core/progress_stack.h"
#include "platform/primitives/copy_set.h"
#include "platform/primitives/pixel_ops_8u.h"

namespace {

constexpr double kBudgetFactor = 1000.0;
constexpr double kBudgetDivisor = 1940.0;
constexpr int kLargestSide = 768;
constexpr double kWindowOverTile = 1.1;
constexpr double kTileCountBias = 0.75;
constexpr double kOverlapFraction = 0.1;
constexpr int kBandWidth = 4;
constexpr uchar kBandValue = 255;
constexpr int64_t kFewestUnknownsToSolve = 5;  // solved only above this
constexpr float kWindowProgressWeight = 0.005f;

struct AxisGeometry {
    int size;
    int step;
};

// One axis of the window geometry, in double precision with truncation at
// each integer conversion.
AxisGeometry axisGeometry(int extent, int side) {
    const double tile = side / kWindowOverTile;
    int count = 1;
    if (tile > 0.0) {
        // Beyond one window per pixel the quotient only grows; capping it
        // keeps the conversion defined.
        const double t = std::min(kTileCountBias + extent / tile, double(std::max(extent, 1)));
        count = std::max(1, int(std::trunc(t)));
    }
    // An extent of 1000 with side 768 gives a tile of 698.2, a quotient of 2.18 and so 2 windows:
    // size 550, step 500 - 27 = 473. The walk moves the second origin from 473 back to 450, which
    // leaves an overlap of 100 pixels.
    int size = int(std::trunc(kWindowOverTile * extent / count));
    int step = extent / count - int(std::trunc(kOverlapFraction * size / count));
    // A single window may be larger than the side: 800 with side 768 gives a count of 1 and a size
    // of 880, so one window takes all 800.
    if (extent <= side || size >= extent) {
        size = extent;
        step = extent;
    }
    // Tiny budgets would give a window or a step of 0 and a walk that never
    // ends: one pixel is the least.
    return {std::max(size, 1), std::max(step, 1)};
}

}  // namespace

int refineWindowSide(int budget) {
    const double b = std::max(0, budget);
    // A budget of 1000000 gives 717; the cap takes over a little above 1144000. A negative budget
    // counts as 0 and gives side 0, which axisGeometry turns into windows of at least one pixel.
    const int v = int(std::trunc(std::sqrt(b * kBudgetFactor / kBudgetDivisor)));
    return std::min(v, kLargestSide);
}

RefineWindowGeometry refineWindowGeometry(int budget, int levelWidth, int levelHeight) {
    const int side = refineWindowSide(budget);
    const AxisGeometry gx = axisGeometry(levelWidth, side);
    const AxisGeometry gy = axisGeometry(levelHeight, side);
    return {gx.size, gy.size, gx.step, gy.step};
}

void walkRefineWindows(const RefineWindowGeometry& g, int levelWidth, int levelHeight,
                       const std::function<void(const RefineWindow&)>& visit) {
    if (levelWidth <= 0 || levelHeight <= 0) return;
    // These limits repeat those of refineWindowGeometry because the walk accepts any geometry: a
    // window wider than the level would make the last origin negative, and a step of 0 would never
    // end.
    const int wW = std::min(std::max(g.width, 1), levelWidth);
    const int wH = std::min(std::max(g.height, 1), levelHeight);
    const int sX = std::max(g.stepX, 1);
    const int sY = std::max(g.stepY, 1);
    int x = 0, y = 0;
    for (;;) {
        RefineWindow w{};
        // Taken before x is moved back, which is sound: x only leaves 0 when levelWidth - wW is
        // above 0, so the moved origin is above 0 as well.
        w.left = x > 0 ? kBandWidth : 0;
        w.top = y > 0 ? kBandWidth : 0;
        if (x + wW >= levelWidth) {
            x = levelWidth - wW;
            w.right = 0;
        } else {
            w.right = kBandWidth;
        }
        if (y + wH >= levelHeight) {
            y = levelHeight - wH;
            w.bottom = 0;
        } else {
            w.bottom = kBandWidth;
        }
        w.x = x;
        w.y = y;
        visit(w);
        // The last window of a row sits exactly at levelWidth - wW, so equality ends the row; the
        // same test on y ends the walk.
        if (x < levelWidth - wW) {
            x += sX;
        } else {
            x = 0;
            if (y >= levelHeight - wH) break;
            y += sY;
        }
    }
}

namespace {

// Marks the fixed bands of one window in the trimap work copy.
void fillBands(IMG<uchar, 1>& trimapWork, int w, int h, const RefineWindow& win) {
    // The value only marks a pixel as known; the alpha it is held to is the one already in the
    // alpha work copy. Corners are filled twice, which does no harm.
    auto fill = [&](int x, int y, int bw, int bh) {
        if (bw > 0 && bh > 0) kvp::set8u(kBandValue, trimapWork.roiRow(y) + x, trimapWork.step, {bw, bh});
    };
    // A window narrower or lower than a band would otherwise be filled outside its own pixels.
    const int left = std::min(win.left, w), right = std::min(win.right, w);
    const int top = std::min(win.top, h), bottom = std::min(win.bottom, h);
    fill(0, 0, left, h);
    fill(w - right, 0, right, h);
    fill(0, 0, w, top);
    fill(0, h - bottom, w, bottom);
}

void solveWindow(IMG<uchar, 1>* const colour[3], IMG<uchar, 1>& trimap, IMG<uchar, 1>& alpha, bool smooth,
                 const RefineWindow& win, int w, int h, IMG<uchar, 1>& alphaWork, IMG<uchar, 1>& trimapWork) {
    const uchar* trimapView = trimap.roiRow(win.y) + win.x;
    const int64_t marked = countMarkedBytes(trimapView, trimap.step, w, h);
    // Counted on the caller's trimap, before the bands are added. A window with 5 unknown pixels
    // or fewer keeps its present alpha.
    if (int64_t(w) * h - marked <= kFewestUnknownsToSolve) return;

    uchar* alphaView = alpha.roiRow(win.y) + win.x;
    const kvp::Size size{w, h};
    // Solver and filter work on copies, so the bands never reach the caller's trimap, and an
    // exception before the final copy leaves this window's alpha as it was.
    kvp::copy8u(alphaView, alpha.step, alphaWork.roi, alphaWork.step, size);
    kvp::copy8u(trimapView, trimap.step, trimapWork.roi, trimapWork.step, size);
    fillBands(trimapWork, w, h, win);

    const uchar* views[3];
    for (int c = 0; c < 3; ++c) views[c] = colour[c]->roiRow(win.y) + win.x;
    // One step is passed for all three planes, so they must share it.
    const int planeStep = colour[0]->step;

    {
        KCFMatt solver;
        solver.hi = 255;
        solver.lo = 0;
        solver.level = 0;
        solver.useDirectSolver = true;
        solver.solveUnknown(views, planeStep, w, h, trimapWork.roi, trimapWork.step, alphaWork.roi, alphaWork.step);
        if (smooth) {
            // The filter runs in place over the whole window, fixed pixels included, which is why
            // they have to be put back below.
            uchar* filtered[1] = {alphaWork.roi};
            CBLFRGB(w, h, filtered, alphaWork.step, 1, views, planeStep, kBilateralGuideCount, kBilateralRadius,
                    kBilateralRangeSigma, kBilateralSpatialSigma, kBilateralRegulariser);
        }
        progressStackPush(kWindowProgressWeight);
        progressStackPop();
        // Fixed pixels of the caller's trimap get their own bytes back, so
        // only unknown pixels change.
        kvp::copy8uMasked(alphaView, alpha.step, alphaWork.roi, alphaWork.step, trimapView, trimap.step, size);
        // The mask above was the caller's trimap, not the work copy with its bands, so unknown
        // pixels inside a band also take the value now in the work copy.
        kvp::copy8u(alphaWork.roi, alphaWork.step, alphaView, alpha.step, size);
    }
}

}  // namespace

int refineAlphaMW(IMG<uchar, 1>* const colour[3], IMG<uchar, 1>* trimap, IMG<uchar, 1>* alpha, bool smooth) {
    const int W = alpha->roiWidth;
    const int H = alpha->roiHeight;
    if (W <= 0 || H <= 0) return 0;
    const RefineWindowGeometry g = refineWindowGeometry(memoryBudget(), W, H);

    // The geometry never exceeds the level, so the walk's own limits change nothing and g.width x
    // g.height is the true size of every window.
    IMG<uchar, 1> alphaWork(g.width, g.height);
    IMG<uchar, 1> trimapWork(g.width, g.height);
    walkRefineWindows(g, W, H, [&](const RefineWindow& win) {
        solveWindow(colour, *trimap, *alpha, smooth, win, g.width, g.height, alphaWork, trimapWork);
    });
    return 0;
}
