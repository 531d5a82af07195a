// Rendering of a rectangle of the display image for the current view mode,
// through the engine's preview exports; a reduced display image takes the
// mean of blocks of the rendered picture.
#include <algorithm>
#include <new>

#include "kv_tools.h"
#include "model/bound_engine.h"
#include "model/kv_image_data.h"
#include "model/plane_access.h"

namespace {
constexpr float kPercent = 100.0f;
constexpr int kFirstUnrenderedMode = 7;

}  // namespace

QRect KvImageData::toWholeBlocks(const QRect& rect) const {
    const int factor = std::max(1, displayScale);
    if (factor == 1 || rect.isEmpty()) return rect;
    const int left = rect.left() / factor * factor, top = rect.top() / factor * factor;
    const int right = (rect.right() / factor + 1) * factor - 1, bottom = (rect.bottom() / factor + 1) * factor - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom)) & pictureRect();
}

// The part of the picture the display image covers.
QRect KvImageData::displayedPictureRect() const {
    if (!displayImage || displayImage->isNull()) return QRect();
    const int s = std::max(1, displayScale);
    return QRect(0, 0, displayImage->width() * s, displayImage->height() * s) & pictureRect();
}

bool KvImageData::rendersMode() const {
    const int mode = static_cast<int>(viewMode);
    return viewMode != KvDisplayMode::Original && mode < kFirstUnrenderedMode && mode >= 0;
}

void KvImageData::renderView(QRect rect) {
    if (!sourceImage || !displayImage) return;
    const int s = std::max(1, displayScale);
    rect = rect.normalized() & displayedPictureRect();
    if (rect.isEmpty()) return;
    rect = toWholeBlocks(rect);
    if (checkerRefresh.pending() && displayImage == checkerTarget && rect.contains(checkerRefresh.rest()) &&
        !checkerElsewhere())
        checkerRefresh.cancel();
    if (s == 1) {
        // The Mask view writes every byte of the rectangle itself: a copy of
        // the picture under it would be thrown away.
        if (viewMode != KvDisplayMode::Mask) copyRect(*sourceImage, *displayImage, rect);
        if (rendersMode()) renderModeInto(pixelAt(*displayImage, rect.left(), rect.top()), stepOf(*displayImage), rect);
        return;
    }
    renderReduced(rect);
}

// What the Keep view blends in and takes out before its rendering, from the
// pixel (x, y) on: no colours and zero strengths in the other views.
KvImageData::KeepSteps KvImageData::keepSteps(int x, int y) const {
    KeepSteps steps;
    if (viewMode != KvDisplayMode::Keep) return steps;
    if (recovery > 0) {
        steps.colour = pixelAt(std::as_const(*colourImage), x, y);
        steps.colourStep = stepOf(*colourImage);
        steps.opacity = float(recovery) / kPercent;
    }
    if (desaturation >= 1) steps.desaturation = float(desaturation) / kPercent;
    return steps;
}

// The engine renders each row of the picture and adds it into its block
// while the row is in the cache: no rendering of the picture's size is made.
// A feathered or shifted matte is made over the rendered box, as at full
// size.
void KvImageData::renderReduced(const QRect& rect) {
    const int s = displayScale;
    const int x = rect.left(), y = rect.top();
    const KeepSteps keep = keepSteps(x, y);
    const QImage& source = std::as_const(*sourceImage);
    const QImage& mask = std::as_const(*maskImage);
    KvImProc& engine = boundEngine();
    const uchar* means = pictureMeansOrLater(s);
    const int meansStep = pictureMeans.step();
    const uchar* meansOfBox =
        means ? means + qsizetype(y / s) * meansStep + qsizetype(x / s) * KV_PICTURE_BLOCK_BYTES : nullptr;
    const int result = engine.kvShowImageAlphaReduced(
        pixelAt(source, x, y), stepOf(source), rect.width(), rect.height(), x, y, pixelAt(mask, x, y), stepOf(mask),
        uchar(levelHi), uchar(levelLo), feather, edgeShift, rendersMode() ? static_cast<int>(viewMode) : 0,
        backgroundColour, checkerboard != 0, zoom, keep.colour, keep.colourStep, keep.opacity, keep.desaturation, s,
        pixelAt(*displayImage, x / s, y / s), stepOf(*displayImage), meansOfBox, meansStep);
    if (result == KV_ERR_OUT_OF_MEMORY) throw std::bad_alloc();
}

// The means held at this reduction; else, where they are worth making,
// they are made once the renders have settled for a while, so that a zoom
// across reductions or a run of view changes is not held up by them.
const uchar* KvImageData::pictureMeansOrLater(int factor) {
    if (const uchar* held = pictureMeans.at(factor)) return held;
    if (pictureMeans.worthMaking(*sourceImage, factor, boundEngine())) meansSettle_.start();
    return nullptr;
}

// Runs from the event loop: nothing may leave it. Without means the
// renders read the picture, as they did.
void KvImageData::makePictureMeans() {
    if (!sourceImage || !kvImProc()) return;
    try {
        pictureMeans.make(std::as_const(*sourceImage), std::max(1, displayScale), *kvImProc());
    } catch (...) {
        pictureMeans.clear();
    }
}

// view holds the picture's pixels of rect (any bytes for the Mask view).
void KvImageData::renderModeInto(uchar* view, int viewStep, const QRect& rect) {
    const int x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
    const int mode = static_cast<int>(viewMode);
    KvImProc& engine = boundEngine();
    const uchar* mask = pixelAt(std::as_const(*maskImage), x, y);
    const int maskStep = stepOf(*maskImage);
    const KeepSteps keep = keepSteps(x, y);
    if (keep.opacity > 0.0f)
        engine.kvShowKeepBlend(view, viewStep, w, h, keep.colour, keep.colourStep, mask, maskStep, keep.opacity);
    if (keep.desaturation > 0.0f) engine.kvDesaturation(view, viewStep, w, h, mask, maskStep, keep.desaturation);
    engine.kvShowImageAlpha(view, viewStep, w, h, x, y, mask, maskStep, uchar(levelHi), uchar(levelLo), feather,
                            edgeShift, mode, backgroundColour, checkerboard != 0, zoom);
}
