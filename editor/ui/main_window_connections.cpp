// The window's wiring between its controls, the first view, the navigator
// and the image model. All connections are direct (one GUI thread).
#include <QButtonGroup>
#include <QSlider>
#include <QToolButton>

#include "model/kv_image_data.h"
#include "ui/my_main_window.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"
#include "views/nav_view.h"

void MyMainWindow::setupConnections() {
    using W = MyMainWindow;
    KvImage* firstImage = views[0]->paintView;
    connect(okButton, &QToolButton::clicked, this, &W::okClicked);
    connect(cancelButton, &QToolButton::clicked, this, &W::cancelClicked);
    connect(previewButtonGroup, &QButtonGroup::idClicked, this, &W::previewButtonClicked);
    connect(toolButtonGroup, &QButtonGroup::idClicked, this, &W::toolButtonClicked);
    connect(brushSizeSlider->slider, &QSlider::valueChanged, this, &W::setBrushSize);
    connect(undoButton, &QToolButton::clicked, this, &W::undoToolButtonClicked);
    connect(redoButton, &QToolButton::clicked, this, &W::redoToolButtonClicked);
    connect(edgeHardnessSlider->slider, &QSlider::valueChanged, this, &W::setCompGain);
    connect(maskStrengthSlider->slider, &QSlider::valueChanged, this, &W::setCompShift);
    connect(edgeShiftSlider->slider, &QSlider::valueChanged, this, &W::setDilateErodeSize);
    connect(views[0], &ImageView::requestUpdate, imageData, &KvImageData::requestUpdate);
    connect(firstImage, &KvImage::drawAlphaLine, this, &W::drawAlphaLine);
    connect(firstImage, &KvImage::drawAlphaFlood, this, &W::drawAlphaFlood);
    connect(firstImage, &KvImage::viewRectChanged, navView, &NavView::displayImageRect);
    connect(imageData, &KvImageData::updateView, this, &W::updateView);
    connect(preview2ButtonGroup, &QButtonGroup::idClicked, this, &W::preview2ButtonClicked);
    connect(firstImage, &KvImage::viewRectChanged, this, &W::viewRectChanged);
    connect(this, &W::requestUpdate, imageData, &KvImageData::requestUpdate);
    connect(this, &W::modeChange, imageData, &KvImageData::modeChange);
    connect(imageData, &KvImageData::modeChanged, this, &W::doModeChanged);
    connect(navView, &NavView::moveOrig, firstImage, &KvImage::updateOrigPositionWithOffset);
    connect(computeButton, &QToolButton::clicked, this, &W::computeClicked);
    connect(this, &W::compute, imageData, &KvImageData::compute);
    connect(imageData, &KvImageData::historyStatusChange, this, &W::setEnableUndoReDo);
    connect(this, &W::requestUndoRedo, imageData, &KvImageData::historyRequest);
    connect(splitButtonGroup, &QButtonGroup::idClicked, this, &W::doSplitView);
    connect(firstImage, &KvImage::setRoi, this, &W::doSelection);
    connect(this, &W::fgColorPicked, imageData, &KvImageData::setFgColorPicked);
    connect(this, &W::bgColorPicked, imageData, &KvImageData::setBgColorPicked);
    connect(this, &W::anchorColorPicked, imageData, &KvImageData::setAnchorColorPicked);
    connect(firstImage, &KvImage::pickFgColorAt, this, &W::setFgColorPicked);
    connect(firstImage, &KvImage::pickBgColorAt, this, &W::setBgColorPicked);
    connect(recoverySlider->slider, &QSlider::valueChanged, this, &W::doFgBlend);
    connect(desaturationSlider->slider, &QSlider::valueChanged, this, &W::doDeSaturation);
    connect(imageData, &KvImageData::computeStarted, this, &W::computeStarted);
    connect(imageData, &KvImageData::computeCompleted, this, &W::computeCompleted);
    connect(imageData, &KvImageData::computeFailed, this, &W::computeFailed);
    connect(imageData, &KvImageData::computeCancelled, this, &W::computeCancelled);
    connect(colorRangeSlider->slider, &QSlider::valueChanged, this, &W::setColorRange);
    connect(firstImage, &KvImage::brushModeChanged, this, &W::doBrushModeChange);
    connect(this, &W::zoomChanged, imageData, &KvImageData::onZoomChanged);
    connect(firstImage, &KvImage::panStarted, this, &W::onPanStarted);
    connect(firstImage, &KvImage::panCompleted, this, &W::onPanCompleted);
}

// The connections of a view added by a split.
void MyMainWindow::connectView(ImageView* view) {
    using W = MyMainWindow;
    KvImage* image = view->paintView;
    connect(image, &KvImage::drawAlphaLine, this, &W::drawAlphaLine);
    connect(image, &KvImage::drawAlphaFlood, this, &W::drawAlphaFlood);
    connect(image, &KvImage::viewRectChanged, navView, &NavView::displayImageRect);
    connect(image, &KvImage::viewRectChanged, this, &W::viewRectChanged);
    connect(image, &KvImage::setRoi, this, &W::doSelection);
    connect(image, &KvImage::brushModeChanged, this, &W::doBrushModeChange);
    connect(image, &KvImage::pickFgColorAt, this, &W::setFgColorPicked);
    connect(image, &KvImage::pickBgColorAt, this, &W::setBgColorPicked);
    connect(image, &KvImage::panStarted, this, &W::onPanStarted);
    connect(image, &KvImage::panCompleted, this, &W::onPanCompleted);
}
