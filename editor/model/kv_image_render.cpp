// Rendering of a rectangle of the display image for the current view mode,
// through the engine's preview exports.
#include "model/bound_engine.h"
#include "model/kv_image_data.h"
#include "model/plane_access.h"

namespace {
constexpr float kPercent = 100.0f;
constexpr int kFirstUnrenderedMode = 7;
}  // namespace

void KvImageData::renderView(QRect rect) {
    if (!sourceImage || !displayImage) return;
    rect = rect.normalized() & pictureRect() & displayImage->rect();
    if (rect.isEmpty()) return;
    if (checkerRefresh.pending() && displayImage == checkerTarget && rect.contains(checkerRefresh.rest()) &&
        !checkerElsewhere())
        checkerRefresh.cancel();
    const int x = rect.left(), y = rect.top(), w = rect.width(), h = rect.height();
    // The Mask view writes every byte of the rectangle itself: a copy of the
    // picture under it would be thrown away.
    if (viewMode != KvDisplayMode::Mask) copyRect(*sourceImage, *displayImage, rect);
    const int mode = static_cast<int>(viewMode);
    if (viewMode == KvDisplayMode::Original || mode >= kFirstUnrenderedMode || mode < 0) return;

    KvImProc& engine = boundEngine();
    uchar* view = pixelAt(*displayImage, x, y);
    const int viewStep = stepOf(*displayImage);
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
