/*
 * Shows a small copy of a picture with two frames over it and turns drags on it into steps in
 * picture pixels. The constructor scales the picture once; after that, scale links the two
 * coordinate systems, multiplying incoming rectangles and dividing mouse steps. Both rectangles
 * are kept in thumbnail coordinates, and a change to either redraws the label from the untouched
 * thumbnail. A drag only emits moveOrig; the red frame moves when displayImageRect is called.
 */
#include "views/nav_view.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace {

constexpr int kThumbWidth = 200;
constexpr int kThumbHeight = 150;
constexpr int kFrameWidth = 202;
constexpr int kFrameHeight = 152;
constexpr int kLabelMinWidth = 138;
constexpr int kLabelMinHeight = 130;
const char* const kStyle = "background-color: rgb(45,49,51);";

}  // namespace

NavView::NavView(QImage* picture, QWidget* parent) : QFrame(parent) {
    // The order matters: redraw needs both the thumbnail and the label. The picture is read only
    // here, so later changes to it do not show.
    buildThumbnail(picture ? *picture : QImage());
    setUpWidget();
    viewRect = QRect(0, 0, thumbnail->width(), thumbnail->height());
    redraw();
}

// The label is a child widget and goes with its parent; the pixmap has no parent.
NavView::~NavView() { delete thumbnail; }

// The thumbnail keeps the picture's proportions inside 200 x 150; the long
// side fills the box and the other side takes one pixel more than its
// scaled length.
void NavView::buildThumbnail(const QImage& picture) {
    pictureSize = picture.size();
    QSize thumbSize(kThumbWidth, kThumbHeight);
    // An empty picture leaves scale at 1.0, so neither this code nor mouseMoveEvent divides by
    // zero.
    if (!pictureSize.isEmpty()) {
        scale = double(kThumbWidth) / pictureSize.width();
        const double heightScale = double(kThumbHeight) / pictureSize.height();
        // The smaller scale wins: 1000 x 2000 gives 0.2 and 0.075, so the thumbnail is 76 x 150;
        // 4000 x 2000 gives 0.05 and 0.075, so it is 200 x 101.
        if (scale > heightScale) {
            scale = heightScale;
            thumbSize = QSize(int(pictureSize.width() * scale + 1), kThumbHeight);
        } else {
            thumbSize = QSize(kThumbWidth, int(pictureSize.height() * scale + 1));
        }
    }
    thumbnail = new QPixmap(thumbSize);
    thumbnail->fill(Qt::black);
    if (!picture.isNull()) {
        QPainter painter(thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(QPoint(0, 0), QPoint(thumbSize.width() - 1, thumbSize.height() - 1)), picture);
    }
}

void NavView::setUpWidget() {
    if (objectName().isEmpty()) setObjectName("NavView");
    resize(kFrameWidth, kFrameHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(kThumbWidth, kThumbHeight);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    label = new QLabel(this);
    label->setObjectName("navViewLabel");
    label->setGeometry(0, 0, kThumbWidth, kThumbHeight);
    label->setMinimumSize(kLabelMinWidth, kLabelMinHeight);
    label->setAlignment(Qt::AlignCenter);
    setStyleSheet(kStyle);
}

// Scales the inclusive corners, not the size, and cuts towards zero: at 0.05, (400, 200) to (1199,
// 799) becomes (20, 10) to (59, 39).
QRect NavView::scaled(const QRect& r) const {
    return QRect(QPoint(int(r.left() * scale), int(r.top() * scale)),
                 QPoint(int(r.right() * scale), int(r.bottom() * scale)));
}

void NavView::displayImageRect(const QRect& rect, int) {
    viewRect = scaled(rect);
    redraw();
}

// No selection draws nothing (scaling would turn it into a dot at the
// corner).
void NavView::setRoi(const QRect& rect) {
    // At 0.05 the corner (-1, -1) of QRect() would truncate to (0, 0) and make a valid one-pixel
    // rectangle, so validity is tested before scaling.
    selectionRect = rect.isValid() ? scaled(rect) : QRect();
    redraw();
}

void NavView::redraw() {
    // Painting on a copy keeps old frames from piling up, and the block ends the painter before
    // the label gets the pixmap.
    QPixmap shown = *thumbnail;
    {
        QPainter painter(&shown);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        if (selectionRect.isValid()) painter.drawRect(selectionRect);
        painter.setPen(QPen(Qt::red, 2));
        // Set in by one pixel so that the two-pixel pen is not cut off at the thumbnail's edge.
        painter.drawRect(QRect(QPoint(viewRect.left() + 1, viewRect.top() + 1),
                               QPoint(viewRect.right() - 1, viewRect.bottom() - 1)));
    }
    label->clear();
    label->setBackgroundRole(QPalette::Dark);
    label->setAutoFillBackground(true);
    label->setPixmap(shown);
}

void NavView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging = 1;
    lastPos = event->position().toPoint();
}

void NavView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging = 0;
}

// A step against the mouse: the main view moves the picture the other way,
// so the red rectangle follows the mouse.
void NavView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || dragging != 1) return;
    const QPoint position = event->position().toPoint();
    // At scale 0.05, a move of 10 pixels to the right gives a step of -200 picture pixels. lastPos
    // then advances, so a step covers only the move since the previous event.
    QPoint step(int((lastPos.x() - position.x()) / scale), int((lastPos.y() - position.y()) / scale));
    emit moveOrig(step);
    lastPos = position;
}
