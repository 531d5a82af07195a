// The window's wiring between its controls, the first view, the navigator
// and the image model. All connections are direct (one GUI thread). The
// views' strokes and fills go to the model straight; the window hears of
// them from the model.
#include <QButtonGroup>
#include <QSlider>
#include <QToolButton>

#include "model/kv_image_data.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/my_main_window.h"
#include "ui/view_bar.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"
#include "views/nav_view.h"

// The widgets, the first view and the image model have to exist before this runs, since views_[0]
// is dereferenced at once. Run it once only: each connect adds a link, so a second run would call
// the slots twice for one signal.
void MyMainWindow::setupConnections() {
    using W = MyMainWindow;
    KvImage* firstImage = views_[0]->paintView;
    connect(okButton_, &QToolButton::clicked, this, &W::okClicked);
    connect(cancelButton_, &QToolButton::clicked, this, &W::cancelClicked);
    connect(viewBarFrame, &ViewBar::viewChosen, this, &W::previewButtonClicked);
    // idClicked follows a click, by the user or through click(), but not setChecked(), so code
    // that merely checks a tool button does not reach toolButtonClicked.
    connect(toolButtonGroup_, &QButtonGroup::idClicked, this, &W::toolButtonClicked);
    connect(brushGroupBox, &BrushPanel::brushSizeChanged, this, &W::setBrushSize);
    connect(undoButton_, &QToolButton::clicked, this, &W::undoToolButtonClicked);
    connect(redoButton_, &QToolButton::clicked, this, &W::redoToolButtonClicked);
    connect(adjustGroupBox, &AdjustPanel::edgeHardnessChanged, this, &W::setCompGain);
    connect(adjustGroupBox, &AdjustPanel::maskStrengthChanged, this, &W::setCompShift);
    connect(adjustGroupBox, &AdjustPanel::edgeShiftChanged, this, &W::setDilateErodeSize);
    connect(views_[0], &ImageView::requestUpdate, imageData_, &KvImageData::requestUpdate);
    connectMarking(firstImage);
    connect(imageData_, &KvImageData::alphaLineDrawn, this, &W::onAlphaLineDrawn);
    connect(imageData_, &KvImageData::alphaFloodDrawn, this, &W::onAlphaFloodDrawn);
    // Slots run in the order they were connected, so the navigator gets the new rectangle before
    // the window's own viewRectChanged does.
    connect(firstImage, &KvImage::viewRectChanged, navView_, &NavView::displayImageRect);
    connect(imageData_, &KvImageData::updateView, this, &W::refreshViews);
    connect(viewBarFrame, &ViewBar::secondViewChosen, this, &W::preview2ButtonClicked);
    connect(firstImage, &KvImage::viewRectChanged, this, &W::viewRectChanged);
    connect(this, &W::requestUpdate, imageData_, &KvImageData::requestUpdate);
    connect(this, &W::modeChange, imageData_, &KvImageData::modeChange);
    connect(imageData_, &KvImageData::modeChanged, this, &W::doModeChanged);
    connect(navView_, &NavView::moveOrig, firstImage, &KvImage::updateOrigPositionWithOffset);
    connect(computeButton_, &QToolButton::clicked, this, &W::computeClicked);
    // computeClicked reads the result right after it emits compute, so this has to stay a direct
    // connection: the emit returns only when the model's compute has returned.
    connect(this, &W::compute, imageData_, &KvImageData::compute);
    connect(imageData_, &KvImageData::historyStatusChange, this, &W::setEnableUndoReDo);
    connect(this, &W::requestUndoRedo, imageData_, &KvImageData::historyRequest);
    connect(viewBarFrame, &ViewBar::splitChosen, this, &W::doSplitView);
    connect(viewBarFrame, &ViewBar::checkerBackgroundChosen, this, &W::resetBGColor);
    connect(viewBarFrame, &ViewBar::backgroundColourChosen, this, &W::doChangeBGColor);
    connect(firstImage, &KvImage::setRoi, this, &W::doSelection);
    connect(this, &W::fgColorPicked, imageData_, &KvImageData::setFgColorPicked);
    connect(this, &W::bgColorPicked, imageData_, &KvImageData::setBgColorPicked);
    connect(this, &W::anchorColorPicked, imageData_, &KvImageData::setAnchorColorPicked);
    connect(firstImage, &KvImage::pickFgColorAt, this, &W::setFgColorPicked);
    connect(firstImage, &KvImage::pickBgColorAt, this, &W::setBgColorPicked);
    connect(adjustGroupBox, &AdjustPanel::recoveryChanged, this, &W::doFgBlend);
    connect(adjustGroupBox, &AdjustPanel::desaturationChanged, this, &W::doDeSaturation);
    // computeStarted sets the busy cursors and computing_, and each of the three slots below
    // resets them. A compute that ended without one of those signals would leave the window busy.
    connect(imageData_, &KvImageData::computeStarted, this, &W::computeStarted);
    connect(imageData_, &KvImageData::computeCompleted, this, &W::computeCompleted);
    connect(imageData_, &KvImageData::computeFailed, this, &W::computeFailed);
    connect(imageData_, &KvImageData::computeCancelled, this, &W::computeCancelled);
    connect(brushGroupBox, &BrushPanel::colourRangeChanged, this, &W::setColorRange);
    connect(firstImage, &KvImage::brushModeChanged, this, &W::doBrushModeChange);
    connect(this, &W::zoomChanged, imageData_, &KvImageData::onZoomChanged);
    // The model asks the window through this function. The counts and modes are read at each call,
    // so views added later are included. With two views and activeView_ 0, the answer is that of
    // view 1; with view 0 alone it is false.
    imageData_->otherViewShowsKeepOrCut = [this] {
        for (int i = 0; i < viewCount_; ++i)
            if (i != activeView_ && showsKeepOrCut(i)) return true;
        return false;
    };
    // These lambdas hold the bare window pointer, so the model must not call them once the window
    // is gone.
    imageData_->letGoOfDisplays = [this] { letGoOfViewImages(); };
    imageData_->takeBackDisplays = [this] { takeBackViewImages(); };
    connect(firstImage, &KvImage::panStarted, this, &W::onPanStarted);
    connect(firstImage, &KvImage::panCompleted, this, &W::onPanCompleted);
}

// A view's strokes and fills, straight to the model.
void MyMainWindow::connectMarking(KvImage* image) {
    // The first view and each added view share these links. The model's alphaLineDrawn and
    // alphaFloodDrawn are connected once, in setupConnections; connecting them here too would run
    // the window's slots again for each added view.
    connect(image, &KvImage::drawAlphaLine, imageData_, &KvImageData::drawAlphaLine);
    connect(image, &KvImage::drawAlphaFlood, imageData_, &KvImageData::drawAlphaFlood);
}

// The connections of a view added by a split.
void MyMainWindow::connectView(ImageView* view) {
    using W = MyMainWindow;
    // Links from the view itself belong here as well as in setupConnections, or an added view
    // would not have them. Links between the window and the model do not, since those already
    // serve all views.
    KvImage* image = view->paintView;
    connectMarking(image);
    connect(image, &KvImage::viewRectChanged, navView_, &NavView::displayImageRect);
    connect(image, &KvImage::viewRectChanged, this, &W::viewRectChanged);
    connect(image, &KvImage::setRoi, this, &W::doSelection);
    connect(image, &KvImage::brushModeChanged, this, &W::doBrushModeChange);
    connect(image, &KvImage::pickFgColorAt, this, &W::setFgColorPicked);
    connect(image, &KvImage::pickBgColorAt, this, &W::setBgColorPicked);
    connect(image, &KvImage::panStarted, this, &W::onPanStarted);
    connect(image, &KvImage::panCompleted, this, &W::onPanCompleted);
}
