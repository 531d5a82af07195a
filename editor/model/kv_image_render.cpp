// Rendering of a rectangle of the display image for the current view mode,
// through the engine's preview exports; a reduced display image takes the
// mean of blocks of the rendered picture.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "model/block_mean.h"
#include "model/bound_engine.h"
#include "model/kv_image_data.h"
#include "model/plane_access.h"

namespace {
constexpr float kPercent = 100.0f;
constexpr int kFirstUnrenderedMode = 7;
// Pixels of the picture a worker renders at once for a reduced display
// image: its band (1 MB) stays in the core's cache.
constexpr qint64 kWorkerBandPixels = qint64(1) << 18;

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

// Bands of whole block rows, each rendered at full size into a worker's own
// small band and reduced from there: the band stays in the worker's cache and
// no image of the picture's size is made. A feathered or shifted matte is
// made over the rendered box: one band then, as at full size.
void KvImageData::renderReduced(const QRect& rect) {
    const int s = displayScale;
    const bool boxDependent = feather != 0.0f || edgeShift != 0;
    const int bandRows = boxDependent ? rect.height() : std::max(s, int(kWorkerBandPixels / rect.width()) / s * s);
    const int bands = (rect.height() + bandRows - 1) / bandRows;
    // The display image's address is taken once, before any worker: writing
    // through bits() detaches a shared image, which must happen on one thread.
    ReducedTarget target{pixelAt(*displayImage, 0, 0), stepOf(*displayImage)};
    std::atomic<bool> outOfMemory{false};
#pragma omp parallel if (bands > 1)
    {
        QImage band;
#pragma omp for schedule(dynamic)
        for (int i = 0; i < bands; ++i) {
            const int top = rect.top() + i * bandRows;
            const QRect part(rect.left(), top, rect.width(), std::min(bandRows, rect.bottom() + 1 - top));
            if (!renderReducedBand(part, band, target)) outOfMemory = true;
        }
    }
    if (outOfMemory) throw std::bad_alloc();
}

// False when the band could not be made.
bool KvImageData::renderReducedBand(const QRect& part, QImage& band, const ReducedTarget& target) {
    const int s = displayScale;
    uchar* to = target.first + qsizetype(part.top() / s) * target.step + qsizetype(part.left() / s) * 4;
    const QImage& source = std::as_const(*sourceImage);
    if (!rendersMode()) {
        meanOfBlocks(pixelAt(source, part.left(), part.top()), stepOf(source), part.width(), part.height(), s, to,
                     target.step);
        return true;
    }
    if (band.width() < part.width() || band.height() < part.height())
        band = QImage(part.width(), part.height(), QImage::Format_ARGB32);
    if (band.isNull()) return false;
    if (viewMode != KvDisplayMode::Mask) {
        const uchar* from = pixelAt(source, part.left(), part.top());
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(band.scanLine(y), from + qsizetype(y) * source.bytesPerLine(), size_t(part.width()) * 4);
    }
    renderModeInto(band.bits(), stepOf(band), part);
    meanOfBlocks(band.constBits(), band.bytesPerLine(), part.width(), part.height(), s, to, target.step);
    return true;
}

// view holds the picture's pixels of rect (any bytes for the Mask view).
void KvImageData::renderModeInto(uchar* view, int viewStep, const QRect& rect) {
    const int x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
    const int mode = static_cast<int>(viewMode);
    KvImProc& engine = boundEngine();
    const uchar* mask = pixelAt(std::as_const(*maskImage), x, y);
    const int maskStep = stepOf(*maskImage);
    if (viewMode == KvDisplayMode::Keep) {
        if (recovery > 0)
            engine.kvShowKeepBlend(view, viewStep, w, h, pixelAt(std::as_const(*colourImage), x, y),
                                   stepOf(*colourImage), mask, maskStep, float(recovery) / kPercent);
        if (desaturation >= 1)
            engine.kvDesaturation(view, viewStep, w, h, mask, maskStep, float(desaturation) / kPercent);
    }
    engine.kvShowImageAlpha(view, viewStep, w, h, x, y, mask, maskStep, uchar(levelHi), uchar(levelLo), feather,
                            edgeShift, mode, backgroundColour, checkerboard != 0, zoom);
}
