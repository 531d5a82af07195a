/*
 * Paints a picture at a zoom and an offset and turns mouse input into stroke, fill, pick, pan and
 * selection signals. Selections and stroke points are in picture pixels, mapped by zoom, offsetX
 * and offsetY, while the image drawn may be a copy reduced by displayScale_. A stroke goes out as
 * a Begin, Segments and an end step, and updateView repaints a changed part. Each change of zoom
 * or offset made here is followed by clampOffset, which also reports the visible part.
 */
#include "views/kv_image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "support/kv_settings.h"
#include "views/view_rounding.h"

namespace {

constexpr double kZoomTolerance = 0.001;
constexpr int kSelectionRepaintMargin = 8;
constexpr int kMinSelectionSide = 4;
constexpr int kOutlineCross = 10;
constexpr int kOutlinePad = 4;
constexpr double kMaxOutlineDiameter = KvSettings::kBrushSizeMax * KvImage::kMaxZoom;
// Slack for a scale that is a whole fraction but arrives a rounding error
// away from it (e.g. 1/s = 2.0000000001 must still give 1/2).
constexpr double kFitSlack = 1e-6;
constexpr double kQuickRadiusDivisor = 400.0;
constexpr int kQuickRadiusCap = 12;

constexpr int kFillCursorHotX = 9, kFillCursorHotY = 19;
constexpr int kPickerSide = 24, kPickerHotX = 2, kPickerHotY = 19;
constexpr int kQuickCursorSide = 24, kQuickCursorHotX = 2, kQuickCursorHotY = 20;
constexpr int kDashOn = 6, kDashOff = 5;

const char* const kFillCursors[] = {":/resources/fillcursor_red.png", ":/resources/fillcursor_green.png",
                                    ":/resources/fillcursor_blue.png"};
const char* const kForegroundPicker = ":/resources/fgcolor_picker.png";
const char* const kBackgroundPicker = ":/resources/bgcolor_picker.png";
const char* const kQuickBrushKeep = ":/resources/quickbrush_green.png";
const char* const kQuickBrushCut = ":/resources/quickbrush_red.png";

bool isBrushTool(KvTool tool) { return tool == KvTool::Brush || isColourBrush(tool); }

QColor brushValueColour(int value) {
    switch (value) {
    case 0: return Qt::red;
    case 1: return Qt::green;
    default: return Qt::blue;
    }
}

// The hot spot is a fixed position in a square of the given side, so a pixmap of another size is
// scaled to it first.
QCursor pixmapCursor(const char* path, int side, int hotX, int hotY) {
    QPixmap pixmap(path);
    if (!pixmap.isNull() && pixmap.size() != QSize(side, side)) pixmap = pixmap.scaled(side, side);
    return QCursor(pixmap, hotX, hotY);
}

// Takes two corners in any order, both inclusive: (10,4) and (3,9) give the rectangle from (3,4)
// to (10,9), 8 wide and 6 high.
QRect normalisedRect(const QPoint& a, const QPoint& b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// One pixel for each 400 of the longer side, capped at 12, plus 1. A side of 4000 gives 11, one of
// 6000 gives 13, and an empty picture 1.
int quickRadiusFor(const QSize& picture) {
    const int longSide = std::max(picture.width(), picture.height());
    return std::min(int(longSide / kQuickRadiusDivisor), kQuickRadiusCap) + 1;
}

}  // namespace

// The image is read through the pointer at each paint, so it has to stay valid while the view
// holds it. The dark background fills the margin around the picture.
KvImage::KvImage(QImage* image, QWidget* parent) : QFrame(parent), displayImage(image) {
    quickRadius = quickRadiusFor(pictureSize());
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

// The held size wins, then the size given with the display scale, which keeps coordinates in full
// picture pixels when the image is reduced.
QSize KvImage::pictureSize() const {
    if (holding_) return heldPictureSize_;
    if (givenPictureSize_.isValid()) return givenPictureSize_;
    return displayImage ? displayImage->size() : QSize(0, 0);
}

// A view made from a reduced image took its quick brush from that image's
// size: it is sized again for the picture.
void KvImage::setDisplayScale(int scale, const QSize& picture) {
    // Taken before the fields change, since pictureSize() reads them. For an 8000 pixel picture
    // first seen through a 2000 pixel image, the quick radius goes from 6 to 13.
    const QSize before = pictureSize();
    displayScale_ = std::max(1, scale);
    givenPictureSize_ = picture;
    if (holding_) heldPictureSize_ = picture;
    if (pictureSize() != before) quickRadius = quickRadiusFor(pictureSize());
    update();
}

// Freezes what the widget shows. holding_ is set last: grab() draws through paintEvent, which
// would otherwise draw the still empty held_. A second call keeps the first copy.
void KvImage::holdShownPicture() {
    if (holding_) return;
    heldPictureSize_ = pictureSize();
    held_ = grab().toImage();
    holding_ = true;
}

void KvImage::dropHeldPicture() {
    holding_ = false;
    held_ = QImage();
    heldPictureSize_ = QSize();
}

QRect KvImage::pictureRect() const { return QRect(QPoint(0, 0), pictureSize()); }

// The inverse of pictureToWidget up to rounding. With zoom 4 and offsetX 10, widget x 30 is
// picture x 5, and 5 maps back to 30. Points in the margin give coordinates outside the picture.
QPoint KvImage::widgetToPicture(const QPoint& p) const {
    return QPoint(roundHalfUp((p.x() - offsetX) / zoom), roundHalfUp((p.y() - offsetY) / zoom));
}

QPoint KvImage::pictureToWidget(const QPoint& p) const {
    return QPoint(roundHalfUp(p.x() * zoom) + offsetX, roundHalfUp(p.y() * zoom) + offsetY);
}

QRect KvImage::pictureToWidget(const QRect& r) const {
    return QRect(pictureToWidget(r.topLeft()), pictureToWidget(r.bottomRight()));
}

// A widget or picture without area has no fit: keeping the zoom avoids a
// division by zero while the window is still being laid out.
double KvImage::fitZoom() const {
    const QSize picture = pictureSize();
    if (picture.isEmpty() || width() <= 0 || height() <= 0) return zoom;
    // The 1.0 keeps small pictures from being enlarged. A 4000 x 3000 picture in a 900 x 800
    // widget gives s = 0.225 and 1/s = 4.44, so the zoom is 1/5 and the picture is shown 800 wide.
    const double s = std::min({double(width()) / picture.width(), double(height()) / picture.height(), 1.0});
    // The largest 1/n that still shows the whole picture: rounding 1/s up
    // by only 0.9 would keep 1/n for scales just below it (0.94 gave 1, and
    // the fitted picture was cut off).
    return 1.0 / std::ceil(1.0 / s - kFitSlack);
}

// Zooms around the middle of the visible part. A request below the fit zoom is raised to it.
void KvImage::setZoom(double z) {
    if (std::fabs(z - zoom) <= kZoomTolerance) return;
    const double fit = fitZoom();
    if (fit >= z) z = fit;
    z = std::min(z, kMaxZoom);

    // The point centre, in widget pixels, stays where it is: with offsetX 0, centre 150 and zoom
    // going from 1 to 2, offsetX becomes (0 - 150) * 2 + 150 = -150. The offsets need the old
    // zoom, so zoom is set after them.
    const QRect visible = visibleImageRect();
    const QPoint centre = pictureToWidget(QPoint(roundHalfUp((visible.left() + visible.right()) * 0.5),
                                                 roundHalfUp((visible.top() + visible.bottom()) * 0.5)));
    offsetX = roundHalfUp((offsetX - centre.x()) * z / zoom) + centre.x();
    offsetY = roundHalfUp((offsetY - centre.y()) * z / zoom) + centre.y();
    zoom = z;

    clampOffset();
    update();
    emitViewRect();
    if (isBrushTool(tool)) updateCursor(tool);
}

// Gives the part of the picture inside the widget, both corners inclusive, hence the - 1. With
// offsetX -100, zoom 1 and a widget 300 wide over a picture 800 wide, it spans 100 to 399.
QRect KvImage::visibleImageRect() const {
    const int scaledW = roundHalfUp(pictureSize().width() * zoom);
    const int scaledH = roundHalfUp(pictureSize().height() * zoom);
    const int x0 = std::max(offsetX, 0);
    const int y0 = std::max(offsetY, 0);
    const int w = std::min(width() - x0, scaledW);
    const int h = std::min(height() - y0, scaledH);
    return QRect(widgetToPicture(QPoint(x0, y0)), widgetToPicture(QPoint(x0 + w - 1, y0 + h - 1)));
}

namespace {

// A picture narrower than the widget is centred; a wider one may not leave a gap at either side.
// For scaled 400 and widget 300, offset -150 becomes -100 and offset 20 becomes 0, while 200 in
// 300 is centred at 50.
int clampedOffset(int offset, int scaled, int widget) {
    if (scaled < widget) return (widget - scaled) / 2;
    if (offset + scaled < widget) offset = widget - scaled;
    return std::min(offset, 0);
}

}  // namespace

void KvImage::clampOffset() {
    offsetX = clampedOffset(offsetX, roundHalfUp(pictureSize().width() * zoom), width());
    offsetY = clampedOffset(offsetY, roundHalfUp(pictureSize().height() * zoom), height());
    emitViewRect();
}

void KvImage::emitViewRect() {
    QRect visible = visibleImageRect();
    emit viewRectChanged(visible, viewIndex);
}

QPixmap KvImage::brushOutline(int radius, double zoom, const QColor& colour) {
    // In double and bounded by the largest brush at the largest zoom: any
    // radius a caller hands in gives a cursor of sane size.
    const double wanted = (2.0 * radius + 1.0) * zoom;
    // The finite test comes first because converting NaN or infinity to int is undefined. Radius
    // 10 at zoom 1 gives diameter 21 and side 25; radius 2 gives 5, under kOutlineCross, so only a
    // cross is drawn, in a pixmap of side 10.
    int diameter = std::isfinite(wanted) && wanted > 0 ? int(std::min(wanted, kMaxOutlineDiameter)) : 0;
    int side = diameter + kOutlinePad;
    if (diameter < kOutlineCross) {
        side = kOutlineCross;
        diameter = 0;
    }
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const int c = side / 2 + 1;
    const int a = c - kOutlineCross / 2 + 1;
    const int b = side - a + 2;
    const int e = c - diameter / 2;
    auto drawShape = [&](const QColor& penColour, int penWidth) {
        painter.setPen(QPen(penColour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        painter.drawLine(a, c, b, c);
        painter.drawLine(c, a, c, b);
        if (diameter > kOutlineCross) painter.drawEllipse(QRect(e, e, diameter, diameter));
    };
    // The wide white line goes under the thin coloured one, so the outline shows on dark ground
    // too.
    drawShape(Qt::white, 3);
    drawShape(colour, 1);
    return pixmap;
}

// Works from the tool passed in, not the member, and from the current zoom, brushRadius,
// brushValue and subMode, so these have to be set before the call.
void KvImage::updateCursor(KvTool forTool) {
    unsetCursor();
    switch (forTool) {
    case KvTool::Brush: {
        const QPixmap outline = brushOutline(brushRadius, zoom, brushValueColour(brushValue));
        setCursor(QCursor(outline, outline.width() / 2, outline.height() / 2));
        break;
    }
    case KvTool::Fill:
        setCursor(pixmapCursor(kFillCursors[std::clamp(brushValue, 0, 2)], 20, kFillCursorHotX, kFillCursorHotY));
        break;
    case KvTool::Marquee: setCursor(Qt::CrossCursor); break;
    case KvTool::Hand: setCursor(Qt::OpenHandCursor); break;
    case KvTool::ColourPick: setCursor(Qt::PointingHandCursor); break;
    case KvTool::DualColour:
    case KvTool::ForegroundRange:
    case KvTool::BackgroundRange: {
        if (subMode == kPickForeground) {
            setCursor(pixmapCursor(kForegroundPicker, kPickerSide, kPickerHotX, kPickerHotY));
        } else if (subMode == kPickBackground) {
            setCursor(pixmapCursor(kBackgroundPicker, kPickerSide, kPickerHotX, kPickerHotY));
        } else {
            const QColor colour = forTool == KvTool::DualColour        ? QColor(Qt::black)
                                  : forTool == KvTool::ForegroundRange ? QColor(Qt::green)
                                                                       : QColor(Qt::red);
            const QPixmap outline = brushOutline(brushRadius, zoom, colour);
            setCursor(QCursor(outline, outline.width() / 2, outline.height() / 2));
        }
        break;
    }
    }
}

void KvImage::setBrushRadius(int radius) {
    brushRadius = radius;
    if (isBrushTool(tool)) updateCursor(tool);
}

void KvImage::setQuickBrush(bool on) { quickBrush = on; }

void KvImage::setQuickBrushValue(int value) {
    quickValue = value;
    setQuickBrushCursor();
}

void KvImage::setQuickBrushCursor() {
    unsetCursor();
    setCursor(pixmapCursor(quickValue == 1 ? kQuickBrushKeep : kQuickBrushCut, kQuickCursorSide, kQuickCursorHotX,
                           kQuickCursorHotY));
}

// The far corner maps to the far edge of its pixel, and one pixel more on
// each side covers the rounding, so a zoomed-in picture repaints the whole
// of its last changed pixels.
// A reduced image changes by whole blocks, and its smooth scaling reads a
// block beyond: the repaint covers one block more on every side.
void KvImage::updateView(const QRect& rect) {
    // With s = 4, columns 10 to 13 lie in blocks 2 and 3; the repaint takes blocks 1 to 4, columns
    // 4 to 19.
    const int s = displayScale_;
    QRect r = rect.normalized();
    if (s > 1)
        r = QRect(QPoint((r.left() / s - 1) * s, (r.top() / s - 1) * s),
                  QPoint((r.right() / s + 2) * s - 1, (r.bottom() / s + 2) * s - 1));
    // At zoom 4 and offset 0, the last pixel 9 ends at 10 * 4 - 1 = 39.
    const QPoint farEdge = pictureToWidget(r.bottomRight() + QPoint(1, 1)) - QPoint(1, 1);
    update(QRect(pictureToWidget(r.topLeft()), farEdge).normalized().adjusted(-1, -1, 1, 1));
}

void KvImage::updateOrigPositionWithOffset(const QPoint& offset) {
    offsetX += roundHalfUp(offset.x() * zoom);
    offsetY += roundHalfUp(offset.y() * zoom);
    clampOffset();
    update();
}

void KvImage::setSelection(const QRect& widgetRect) {
    // Built before selection changes, so that it covers both the old outline and the new one.
    const QRect repaint = pictureToWidget(selection)
                              .normalized()
                              .united(widgetRect.normalized())
                              .adjusted(-kSelectionRepaintMargin, -kSelectionRepaintMargin, kSelectionRepaintMargin,
                                        kSelectionRepaintMargin);
    // A drag may run in any direction and past the picture, so the corners are ordered and the
    // result clipped. If either side is then under 4 picture pixels, setRoi carries a null
    // rectangle.
    const QRect picked =
        normalisedRect(widgetToPicture(widgetRect.topLeft()), widgetToPicture(widgetRect.bottomRight()))
            .intersected(pictureRect());
    if (picked.width() >= kMinSelectionSide && picked.height() >= kMinSelectionSide) selection = picked;
    else selection = QRect();
    emit setRoi(selection);
    update(repaint);
}

void KvImage::clearSelection() {
    const QRect repaint = pictureToWidget(selection).normalized().adjusted(
        -kSelectionRepaintMargin, -kSelectionRepaintMargin, kSelectionRepaintMargin, kSelectionRepaintMargin);
    selection = QRect();
    emit setRoi(QRect());
    update(repaint);
}

// One brush dab; with Shift held it joins the previous stroke's last point
// by a straight segment.
void KvImage::dab(const QPoint& p, bool joinLast) {
    // Begin already carries a segment: p to p for a plain dab, the last point to p with Shift.
    // lastImagePos moves on to p, so a chain of Shift clicks draws connected lines.
    stroke(KvStrokeStep::Begin, joinLast ? lastImagePos : p, p, brushRadius, brushValue, tool);
    lastImagePos = p;
}

void KvImage::stroke(KvStrokeStep step, const QPoint& from, const QPoint& to, int radius, int value, KvTool tool) {
    emit drawAlphaLine(KvStrokeEvent{step, from, to, radius, value, tool});
}

void KvImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint position = event->position().toPoint();
    QPoint p = widgetToPicture(position);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The quick brush comes before the tool and strokes as a plain brush, whatever tool is set.
    if (quickBrush) {
        stroke(KvStrokeStep::Begin, p, p, quickRadius, quickValue, KvTool::Brush);
        lastImagePos = p;
    } else {
        switch (tool) {
        case KvTool::Brush: dab(p, shift); break;
        case KvTool::Fill:
            // A click in the margin maps outside the picture and must not start a fill; strokes
            // are sent without such a test.
            if (pictureRect().contains(p)) emit drawAlphaFlood(p, brushValue);
            break;
        case KvTool::Marquee: clearSelection(); break;
        case KvTool::Hand: emit panStarted(); break;
        case KvTool::DualColour:
        case KvTool::ForegroundRange:
        case KvTool::BackgroundRange:
            if (subMode == kPaint) dab(p, shift);
            else if (subMode == kPickForeground) emit pickFgColorAt(p);
            else if (subMode == kPickBackground) emit pickBgColorAt(p);
            break;
        default: break;
        }
    }
    // Start of the next segment or pan, and the fixed corner of a marquee.
    lastWidgetPos = position;
}

// A pan moves by whole picture pixels, so the picture never sits between two
// of its own pixels.
void KvImage::panBy(const QPoint& widgetDelta) {
    // At zoom 4 a move of 7 widget pixels is 1.75 picture pixels, which rounds to 2 and shifts the
    // offset by 8.
    const int dx = roundHalfUp(widgetDelta.x() / zoom);
    const int dy = roundHalfUp(widgetDelta.y() / zoom);
    offsetX += roundHalfUp(dx * zoom);
    offsetY += roundHalfUp(dy * zoom);
    clampOffset();
    update();
}

void KvImage::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint position = event->position().toPoint();
    QPoint p = widgetToPicture(position);
    if (quickBrush) {
        stroke(KvStrokeStep::Segment, widgetToPicture(lastWidgetPos), p, quickRadius, quickValue, KvTool::Brush);
        lastWidgetPos = position;
        lastImagePos = p;
        return;
    }
    switch (tool) {
    case KvTool::Hand:
        panBy(position - lastWidgetPos);
        lastWidgetPos = position;
        break;
    // lastWidgetPos is left at the press point, so each move spans the whole drag again.
    case KvTool::Marquee: setSelection(QRect(lastWidgetPos, position)); break;
    case KvTool::Brush:
    case KvTool::DualColour:
    case KvTool::ForegroundRange:
    case KvTool::BackgroundRange:
        if (subMode == kPaint)
            stroke(KvStrokeStep::Segment, widgetToPicture(lastWidgetPos), p, brushRadius, brushValue, tool);
        lastWidgetPos = position;
        lastImagePos = p;
        break;
    default: break;
    }
}

void KvImage::setSubMode(int mode) {
    subMode = mode;
    emit brushModeChanged(subMode, brushValue);
}

// The colour brushes step through painting and their colour picks on each
// release; `sticky` keeps them painting after a stroke.
void KvImage::finishColourBrush(const QPoint& p, KvStrokeStep end) {
    // DualColour goes from foreground pick to background pick to paint and round again; the two
    // range brushes alternate between their one pick and paint. The stroke is ended before the
    // mode changes.
    if (subMode == kPaint) {
        stroke(end, p, p, brushRadius, brushValue, tool);
        if (sticky) return;
        if (tool == KvTool::DualColour || tool == KvTool::ForegroundRange) setSubMode(kPickForeground);
        else setSubMode(kPickBackground);
    } else if (tool == KvTool::DualColour && subMode == kPickForeground) {
        setSubMode(kPickBackground);
    } else {
        setSubMode(kPaint);
    }
}

void KvImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint position = event->position().toPoint();
    const QPoint p = widgetToPicture(position);
    const KvStrokeStep end = autoCompute != 0 ? KvStrokeStep::EndAndCompute : KvStrokeStep::End;
    if (quickBrush) {
        // The quick brush always asks for an automatic compute.
        stroke(KvStrokeStep::EndAndCompute, p, p, quickRadius, quickValue, KvTool::Brush);
    } else if (tool == KvTool::Hand) {
        emit panCompleted();
    } else if (tool == KvTool::Brush) {
        stroke(end, p, p, brushRadius, brushValue, KvTool::Brush);
    } else if (isColourBrush(tool)) {
        finishColourBrush(p, end);
    }
    lastWidgetPos = position;
}

void KvImage::paintEvent(QPaintEvent* event) {
    if (holding_) {
        // The copy has the frame and the selection in it.
        QPainter(this).drawImage(QPointF(0, 0), held_);
        return;
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (displayImage && !displayImage->isNull()) {
        // Only the exposed part, clipped to the picture so the margin keeps
        // the background.
        const QRectF source((exposed.x() - offsetX) / zoom, (exposed.y() - offsetY) / zoom, exposed.width() / zoom,
                            exposed.height() / zoom);
        const QRectF shown = source.intersected(QRectF(pictureRect()));
        if (!shown.isEmpty()) {
            const QRectF target(shown.x() * zoom + offsetX, shown.y() * zoom + offsetY, shown.width() * zoom,
                                shown.height() * zoom);
            // shown is in picture pixels, while the image may be reduced: at scale 4, x 400 is
            // read from column 100.
            const double s = displayScale_;
            const QRectF fromDisplay(shown.x() / s, shown.y() / s, shown.width() / s, shown.height() / s);
            // zoom * s is the size of one image pixel on screen. At zoom 0.125 and scale 4 it is
            // 0.5 and the image is smoothed; at zoom 0.5 it is 2 and the pixels stay sharp.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom * s < 1.0);
            painter.drawImage(target, *displayImage, fromDisplay);
        }
    }
    paintSelection(painter);
}

void KvImage::paintSelection(QPainter& painter) {
    if (selection.width() < kMinSelectionSide || selection.height() < kMinSelectionSide) return;
    if (selection == pictureRect()) return;
    const QRect r = pictureToWidget(selection);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawRect(r);
    // White dashes over the black line: 6 units of white, then 5 where the black shows through.
    QPen dashed(Qt::white, 1, Qt::CustomDashLine);
    dashed.setDashPattern({double(kDashOn), double(kDashOff)});
    painter.setPen(dashed);
    painter.drawRect(r);
}

void KvImage::resizeEvent(QResizeEvent* event) {
    // A larger widget can raise the fit zoom above the current one, and the zoom follows; in a
    // smaller one it stays. The offsets are clamped either way, since centring depends on the
    // widget's size.
    const double fit = fitZoom();
    if (fit > zoom) setZoom(fit);
    clampOffset();
    update();
    QFrame::resizeEvent(event);
}
