// The mask edits: brush strokes (plain, dual-colour and colour-range), flood
// fills and the resets, each followed by the repaint of what it touched.
#include <QScopeGuard>
#include <algorithm>

#include "model/bound_engine.h"
#include "model/kv_image_data.h"
#include "model/plane_access.h"

namespace {

// A stroke segment's repaint box reaches this far past the brush.
constexpr int kStrokeMargin = 10;

// Mask bytes written by a reset.
constexpr uchar kKeepByte = 255;
constexpr uchar kCutByte = 1;
constexpr uchar kComputeByte = 126;

// Codes 1 and 2 have their own bytes, 255 and 126; every other value, 0 and negatives included,
// writes the cut byte 1.
uchar resetByte(int value) {
    switch (value) {
    case 1: return kKeepByte;
    case 2: return kComputeByte;
    default: return kCutByte;
    }
}

// Picks the compute that follows a finished stroke. Tools other than the three colour brushes get
// the plain mask compute.
int autoComputeMode(KvTool tool) {
    if (tool == KvTool::DualColour) return KvImageData::kComputeAfterDualColour;
    if (tool == KvTool::ForegroundRange || tool == KvTool::BackgroundRange)
        return KvImageData::kComputeAfterColourRange;
    return KvImageData::kComputeMask;
}

}  // namespace

// dirtyBox holds left, top, right and bottom, the last two inclusive as QRect counts them, and
// only grows here. It may reach outside the picture; the clipping to roi is done on pendingRegion
// alone.
void KvImageData::widenDirty(const QRect& box) {
    dirtyBox[0] = std::min(dirtyBox[0], box.left());
    dirtyBox[1] = std::min(dirtyBox[1], box.top());
    dirtyBox[2] = std::max(dirtyBox[2], box.right());
    dirtyBox[3] = std::max(dirtyBox[3], box.bottom());
    pendingRegion = QRect(QPoint(dirtyBox[0], dirtyBox[1]), QPoint(dirtyBox[2], dirtyBox[3])) & roi;
}

// The signal goes out even when applyStroke returned early because the model was not ready.
void KvImageData::drawAlphaLine(const KvStrokeEvent& stroke) {
    applyStroke(stroke);
    emit alphaLineDrawn();
}

void KvImageData::applyStroke(const KvStrokeEvent& stroke) {
    if (!ready()) return;
    switch (stroke.step) {
    case KvStrokeStep::Begin:
    case KvStrokeStep::Segment: strokeSegment(stroke.from, stroke.to, stroke.radius, stroke.value, stroke.tool); break;
    case KvStrokeStep::End: pushHistory(); break;
    case KvStrokeStep::EndAndCompute: endStrokeWithCompute(stroke.tool); break;
    }
}

// Stroke points come in picture coordinates, but the engine gets pointers to the working
// rectangle's corner, so the points are shifted by that corner first. The repaint box is built
// from the unshifted points.
void KvImageData::strokeSegment(const QPoint& from, const QPoint& to, int radius, int value, KvTool tool) {
    const QRect r = workingRect();
    const int x = r.left(), y = r.top();
    KvImProc& engine = boundEngine();
    lastBrush = value;
    const QPoint a = from - r.topLeft(), b = to - r.topLeft();
    if (isColourBrush(tool)) {
        // The colour brushes reach the picture's right and bottom edges
        // from the selection's corner, never past them.
        KVPSStructMsk2 rec{};
        rec.image = pixelAt(*sourceImage, x, y);
        rec.imageStep = stepOf(*sourceImage);
        rec.trimap = pixelAt(*maskImage, x, y);
        rec.trimapStep = stepOf(*maskImage);
        // With a picture 1000 pixels wide and a selection starting at x = 200 this is 800,
        // whatever the selection's own width, which goes in roiWidth.
        rec.width = sourceImage->width() - x;
        rec.height = sourceImage->height() - y;
        rec.roiX = x;
        rec.roiY = y;
        rec.roiWidth = r.width();
        rec.roiHeight = r.height();
        if (tool == KvTool::DualColour) {
            rec.fgRefColour = pickedFgColour;
            rec.bgRefColour = pickedBgColour;
            engine.kvHairSelect(&rec, a.x(), a.y(), b.x(), b.y(), radius);
        } else {
            // A range brush records its side, 1 for foreground and 0 for background, over the
            // stroke's value stored above; the dual-colour brush keeps that value.
            lastBrush = tool == KvTool::ForegroundRange ? 1 : 0;
            engine.kvColorRangeSelect(&rec, a.x(), a.y(), b.x(), b.y(), radius, pickedAnchorColour, colourRange,
                                      tool == KvTool::ForegroundRange);
        }
    } else {
        engine.kvDrawLine8u(pixelAt(*maskImage, x, y), stepOf(*maskImage), r.width(), r.height(), a.x(), a.y(), b.x(),
                            b.y(), unsigned(radius), char(value), uchar(value));
    }
    const int reach = radius + kStrokeMargin;
    // From (100, 50) to (120, 40) with radius 5 the reach is 15, so the box runs from (85, 25) to
    // (135, 65).
    const QRect box(QPoint(std::min(from.x(), to.x()) - reach, std::min(from.y(), to.y()) - reach),
                    QPoint(std::max(from.x(), to.x()) + reach, std::max(from.y(), to.y()) + reach));
    widenDirty(box);
    const QRect shown = box & pictureRect();
    renderView(shown);
    emitUpdate(shown);
}

// The undo snapshot of such a stroke is the one a successful compute pushes.
void KvImageData::endStrokeWithCompute(KvTool tool) {
    // Quick mode computes the whole picture and, unlike the branch below, does not put the earlier
    // roi back.
    if (quickModeFlag) {
        roi = pictureRect();
        regionFlag = 0;
        compute(kComputeMask);
        return;
    }
    if (pendingRegion.isValid()) {
        const QRect kept = roi;
        // Restores roi on every way out of this block, an exception from compute included. Without
        // it the selection would stay shrunk to the stroke.
        auto restore = qScopeGuard([&] {
            regionFlag = 0;
            roi = kept;
        });
        regionFlag = 1;
        // The roi on the right is still the kept one, so the computed area can't grow past the
        // selection.
        roi = pendingRegion & pictureRect() & roi;
        compute(autoComputeMode(tool));
    }
    // The guard has run by now, so roi is the full selection again when the next stroke starts
    // collecting.
    resetDirty();
}

void KvImageData::drawAlphaFlood(const QPoint& seed, int value) {
    applyFlood(seed, value);
    emit alphaFloodDrawn();
}

// A seed outside the working rectangle changes nothing and leaves no undo step.
void KvImageData::applyFlood(const QPoint& seed, int value) {
    if (!ready()) return;
    const QRect r = workingRect();
    if (!r.contains(seed)) return;
    // Left, top, width and height of the filled area, relative to the working rectangle. Starting
    // at zero makes an untouched box read as nothing filled.
    int box[4] = {0, 0, 0, 0};
    KvImProc& engine = boundEngine();
    engine.kvFloodFillAlpha(pixelAt(*maskImage, r.left(), r.top()), stepOf(*maskImage), r.width(), r.height(),
                            seed.x() - r.left(), seed.y() - r.top(), engine.levelHi, engine.levelLo, char(value), 0,
                            box);
    if (box[2] <= 0 || box[3] <= 0) return;
    pushHistory();
    // Back to picture coordinates: a box of {5, 8, 30, 20} in a rectangle at (200, 100) becomes 30
    // x 20 pixels at (205, 108).
    const QRect changed = QRect(box[0] + r.left(), box[1] + r.top(), box[2], box[3]) & r;
    renderView(changed);
    emitUpdate(changed);
}

void KvImageData::setAlpha(int value) {
    if (!ready()) return;
    const QRect r = workingRect();
    const uchar byte = resetByte(value);
    // Filled row by row, because the rectangle can be narrower than the picture and rows can end
    // in padding.
    for (int y = r.top(); y <= r.bottom(); ++y) std::fill_n(pixelAt(*maskImage, r.left(), y), r.width(), byte);
    // This must come before renderView, since the Keep view can blend colourImage into what it
    // shows.
    copyPictureToColour(r);
    pushHistory();
    renderView(r);
    emitUpdate(r);
}
