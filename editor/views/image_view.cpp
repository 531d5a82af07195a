/*
 * Fills a cell with one KvImage and forwards repaint requests to it. copyViewState carries zoom,
 * offsets, tool, brush and selection over from another view, so that a new cell starts out looking
 * like its source.
 */
#include "views/image_view.h"

#include <QVBoxLayout>

#include "views/kv_image.h"

namespace {
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 240;
constexpr int kLayoutSpacing = 1;
}  // namespace

ImageView::ImageView(QImage* displayImage, QWidget* parent) : QWidget(parent) {
    if (objectName().isEmpty()) setObjectName("ImageView");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(kMinWidth, kMinHeight);
    viewLayout = new QVBoxLayout(this);
    viewLayout->setObjectName("verticalLayout");
    viewLayout->setSpacing(kLayoutSpacing);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    paintView = new KvImage(displayImage, this);
    paintView->setObjectName("previewImage_p");
    paintView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewLayout->addWidget(paintView, 0);
}

void ImageView::updateImageView(const QRect& rect) { paintView->updateView(rect); }

// The quick brush belongs to the view the user holds it over: not copied.
void ImageView::copyViewState(KvImage* source, int index) {
    // source must not be null. Its pictureSize() is the full picture's size, even where the image
    // it draws is reduced.
    paintView->setDisplayScale(source->displayScale(), source->pictureSize());
    paintView->zoom = source->zoom;
    paintView->offsetX = source->offsetX;
    paintView->offsetY = source->offsetY;
    paintView->tool = source->tool;
    paintView->brushValue = source->brushValue;
    paintView->setBrushRadius(source->brushRadius);
    // The cursor is drawn from zoom, brushValue and brushRadius, so these are copied first.
    // setBrushRadius above looks at the tool, which is therefore set before it.
    paintView->updateCursor(source->tool);
    paintView->selection = source->selection;
    paintView->autoCompute = source->autoCompute;
    paintView->sticky = source->sticky;
    paintView->viewIndex = index;
}
