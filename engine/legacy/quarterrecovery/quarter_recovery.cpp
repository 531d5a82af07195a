/*
 * Recovers foreground colours for the region of a record. The picture channels and the trimap are
 * shrunk to a quarter, overlapping tiles with undecided pixels are solved there, and the result is
 * enlarged, sharpened and optionally feathered before it reaches the colour buffer. All work
 * happens in private planes and the buffer is written last, so a failure on the way leaves it as
 * it was. The tiling must be known before the progress counter is armed, and the counter is
 * disarmed on every exit.
 */
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/memory_budget.h"
#include "legacy/fbsolve/kv_result_code.h"
#include "legacy/progress/progress_kick.h"
#include "legacy/quarterrecovery/quarter_recovery.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

constexpr float kQuarter = 0.25f;
constexpr int kKickTotal = 20000;
constexpr double kKickUnits = 10000.0;
constexpr double kTileOverlapArea = 2.25;
// The two limits enclose the bytes 11 to 249 that make a tile worth solving, the same range that
// takesGreenDetail accepts.
constexpr uchar kKeepFrom = 250;
constexpr uchar kCutUpTo = 10;
constexpr double kDetailGain = 0.618;
constexpr int kWrittenFrame = 3;
constexpr int kPixelBytes = 4;
constexpr int kTileFailed = -1;
constexpr int kOtherFailure = -1000;

// A packed 8-bit plane.
struct Plane {
    int w = 0, h = 0;
    std::vector<uchar> v;
    Plane() = default;
    Plane(int width, int height) : w(width), h(height), v(size_t(width) * height) {}
    uchar* row(int y) { return v.data() + size_t(y) * w; }
    const uchar* row(int y) const { return v.data() + size_t(y) * w; }
    // Hands out a window on this plane's own storage with the full row width as its step, so
    // writes through it land in the plane, which must outlive the view.
    GIMG<uchar> view(int x, int y, int vw, int vh) { return GIMG<uchar>(vw, vh, row(y) + x, w); }
};

// Rows are packed, so the plane widths serve as the steps. The source must not be empty, because
// the scale factors divide by its sides.
Plane resizedCubic(const Plane& from, int w, int h) {
    Plane to(w, h);
    kvp::resizeSqrPixel(kvp::ResizePixel::U8C1, from.v.data(), {from.w, from.h}, from.w, to.v.data(), w, {w, h},
                        double(w) / from.w, double(h) / from.h, kvp::kInterCubic, nullptr);
    return to;
}

// Channel c (0..3) of the record's picture over the region.
Plane pictureChannel(const KVPSStructMsk2& r, int c) {
    Plane p(r.roiWidth, r.roiHeight);
    for (int y = 0; y < p.h; ++y) {
        const uchar* px = r.image + ptrdiff_t(r.roiY + y) * r.imageStep + ptrdiff_t(r.roiX) * kPixelBytes;
        for (int x = 0; x < p.w; ++x) p.row(y)[x] = px[kPixelBytes * x + c];
    }
    return p;
}

Plane trimapRegion(const KVPSStructMsk2& r) {
    Plane p(r.roiWidth, r.roiHeight);
    for (int y = 0; y < p.h; ++y) std::copy_n(r.trimap + ptrdiff_t(r.roiY + y) * r.trimapStep + r.roiX, p.w, p.row(y));
    return p;
}

// Rejects missing buffers and a region that is empty or leaves the image. The sums are taken in 64
// bits so that a huge origin plus size cannot wrap and pass the test.
bool recordUsable(const KVPSStructMsk2* r) {
    if (!r || !r->image || !r->trimap || !r->colour) return false;
    if (r->roiWidth < 1 || r->roiHeight < 1 || r->roiX < 0 || r->roiY < 0) return false;
    return int64_t(r->roiX) + r->roiWidth <= r->width && int64_t(r->roiY) + r->roiHeight <= r->height;
}

// Divides the progress units by a tile count estimated from areas. Tile sides are at least 1 and
// recover has already turned away an empty quarter image, so neither division meets a zero.
int kickStep(const QuarterTiling& t) {
    const double tiles = (double(t.quarterW) * t.quarterH) / (double(t.tileW) * t.tileH * kTileOverlapArea);
    const double s = kKickUnits / tiles;
    return s > 0.0 ? int(s) : 0;
}

// Solves every tile that holds a pixel strictly between CUT and KEEP into
// the quarter result's three colour planes.
void solveTiles(const QuarterTiling& t, Plane (&quarter)[4], Plane& quarterTrimap, Plane (&result)[4]) {
    KCFMatt solver;
    solver.lo = 0;
    solver.hi = 255;
    solver.level = 0.0f;
    solver.useDirectSolver = true;
    for (const TileStart& s : quarterTileWalk(t)) {
        progressKick();
        GIMG<uchar> window = quarterTrimap.view(s.x, s.y, t.tileW, t.tileH);
        // A tile whose bytes are all 250 and above or 10 and below has nothing to solve. It is
        // skipped, and its area keeps what result already holds.
        int64_t decided = 0;
        for (int y = 0; y < t.tileH; ++y)
            for (int x = 0; x < t.tileW; ++x) {
                const uchar v = window.roiRow(y)[x];
                decided += (v >= kKeepFrom || v <= kCutUpTo);
            }
        if (decided == int64_t(t.tileW) * t.tileH) continue;
        // The solver gets copies taken from the quarter picture, not from result, so the colours
        // of an earlier tile never feed into a later one where they overlap.
        Plane tile[3];
        for (int c = 0; c < 3; ++c) {
            tile[c] = Plane(t.tileW, t.tileH);
            for (int y = 0; y < t.tileH; ++y) std::copy_n(quarter[c].row(s.y + y) + s.x, t.tileW, tile[c].row(y));
        }
        GIMG<uchar> t0 = tile[0].view(0, 0, t.tileW, t.tileH), t1 = tile[1].view(0, 0, t.tileW, t.tileH),
                    t2 = tile[2].view(0, 0, t.tileW, t.tileH);
        GIMG<uchar>* planes[3] = {&t0, &t1, &t2};
        solver.solveFBColours(planes, false, &window);
        // Only the inner part of a tile is kept; a margin is dropped on each side except at the
        // image edge, where no neighbour covers it. A 375 wide tile with margin 42 writes 333
        // columns at x = 0 and 291 in the middle of a row. Written parts may still overlap, and
        // the later tile then wins.
        const int mx = s.x != 0 ? t.marginX : 0, my = s.y != 0 ? t.marginY : 0;
        const int cw = t.tileW - mx - (s.x != t.lastX ? t.marginX : 0);
        const int ch = t.tileH - my - (s.y != t.lastY ? t.marginY : 0);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < ch; ++y)
                std::copy_n(tile[c].row(my + y) + mx, std::max(cw, 0), result[c].row(s.y + my + y) + s.x + mx);
    }
}

// The tile walk's failures: an int code passes, anything else is -1.
int solveTilesCaught(const QuarterTiling& t, Plane (&quarter)[4], Plane& quarterTrimap, Plane (&result)[4]) {
    try {
        solveTiles(t, quarter, quarterTrimap, result);
        return 0;
    } catch (int code) {
        return code;
    } catch (...) {
        return kTileFailed;
    }
}

// Drops the fraction before clamping: 123.09 becomes 123, 262.36 becomes 255 and -3.7 becomes 0.
uchar clampByte(double v) { return uchar(std::clamp(int(v), 0, 255)); }

// Fine detail from the green channel on the soft pixels; picture colours on
// the marked ones.
void restoreDetail(const KVPSStructMsk2& r, const Plane& trimap, Plane (&full)[4], const Plane picture[4]) {
    const int w = r.roiWidth, h = r.roiHeight, w4 = int(kQuarter * w), h4 = int(kQuarter * h);
    const Plane& green = picture[1];
    // Shrinking and enlarging the green channel loses the same fine structure that the quarter
    // solve lost, so the difference to the original is the missing detail.
    const Plane blurred = resizedCubic(resizedCubic(green, w4, h4), w, h);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uchar t = trimap.row(y)[x];
            if (takesGreenDetail(t)) {
                const int d = int(green.row(y)[x]) - int(blurred.row(y)[x]);
                // One green difference goes to all three colours: at d = 5 each gains 3.09 before
                // the fraction is dropped. The fourth byte takes no detail.
                for (int c = 0; c < 3; ++c) full[c].row(y)[x] = clampByte(full[c].row(y)[x] + kDetailGain * d);
            }
            // The two tests never hold for the same byte. Bytes 5 to 10 and 250 satisfy neither
            // and keep the enlarged result.
            if (takesPictureColour(t))
                for (int c = 0; c < 4; ++c) full[c].row(y)[x] = picture[c].row(y)[x];
        }
}

// Mixes the new colours with the buffer's present ones, so it must run before writeInnerBlock
// overwrites them. The fourth byte is not mixed.
void featherIntoOld(const KVPSStructMsk2& r, Plane (&full)[4]) {
    const int w = r.roiWidth, h = r.roiHeight;
    std::vector<float> weight(size_t(w) * h);
#pragma omp parallel for schedule(static)
    // The weights of both axes multiply: 32 pixels from the left and top of a large region gives
    // 0.5 * 0.5 = 0.25, so old 200 and new 100 become 175.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) weight[size_t(y) * w + x] = borderBlendWeight(x, w) * borderBlendWeight(y, h);
    for (int c = 0; c < 3; ++c) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            const uchar* old = r.colour + ptrdiff_t(r.roiY + y) * r.colourStep + ptrdiff_t(r.roiX) * kPixelBytes;
            for (int x = 0; x < w; ++x) {
                const float wt = weight[size_t(y) * w + x];
                const float v = float(old[kPixelBytes * x + c]) * (1.0f - wt) + wt * float(full[c].row(y)[x]);
                full[c].row(y)[x] = uchar(int(v));
            }
        }
    }
}

// Writes rows and columns 3 to size - 4. A side of 7 leaves a single line, and a side of 6 or less
// writes nothing.
void writeInnerBlock(KVPSStructMsk2& r, const Plane (&full)[4]) {
    for (int y = kWrittenFrame; y <= r.roiHeight - kWrittenFrame - 1; ++y) {
        uchar* out = r.colour + ptrdiff_t(r.roiY + y) * r.colourStep + ptrdiff_t(r.roiX) * kPixelBytes;
        for (int x = kWrittenFrame; x <= r.roiWidth - kWrittenFrame - 1; ++x)
            for (int c = 0; c < 4; ++c) out[kPixelBytes * x + c] = full[c].row(y)[x];
    }
}

int recover(KVPSStructMsk2& r, bool blend, int budget) {
    const int w = r.roiWidth, h = r.roiHeight;
    // Fractions are cut off, so a side of 7 gives 1 and a side below 4 gives 0.
    const int w4 = int(kQuarter * float(w)), h4 = int(kQuarter * float(h));
    // An empty quarter image has no tile and nothing to write.
    if (w4 < 1 || h4 < 1) return 0;
    Plane picture[4], quarter[4], result[4];
    for (int c = 0; c < 4; ++c) {
        picture[c] = pictureChannel(r, c);
        quarter[c] = resizedCubic(picture[c], w4, h4);
        // Pixels no tile solves keep the quarter picture, fourth byte included.
        result[c] = quarter[c];
    }
    const Plane trimap = trimapRegion(r);
    Plane quarterTrimap = resizedCubic(trimap, w4, h4);

    const QuarterTiling tiling = quarterTiling(w4, h4, budget);
    progressKickRearm(kKickTotal, kickStep(tiling));
    const int solved = solveTilesCaught(tiling, quarter, quarterTrimap, result);
    // Leaves before anything is written to the colour buffer, passing the solver's code on
    // unchanged.
    if (solved != 0) return solved;

    Plane full[4];
    for (int c = 0; c < 4; ++c) full[c] = resizedCubic(result[c], w, h);
    restoreDetail(r, trimap, full, picture);
    if (blend) featherIntoOld(r, full);
    writeInnerBlock(r, full);
    return 0;
}

}  // namespace

int kvRecoverForeground(KVPSStructMsk2* rec, bool blend) { return kvRecoverForeground(rec, blend, memoryBudget()); }

int kvRecoverForeground(KVPSStructMsk2* rec, bool blend, int budget) {
    // Whoever armed the counter, it does not stay armed past this call.
    ProgressKickDisarm disarm;
    if (!recordUsable(rec)) return kOtherFailure;
    // Tile failures arrive as return values; these handlers cover the resizing, detail and
    // feathering around them. Running out of memory there gives the same code as a failed tile.
    try {
        return recover(*rec, blend, budget);
    } catch (const std::bad_alloc&) {
        return kTileFailed;
    } catch (...) {
        return kOtherFailure;
    }
}
