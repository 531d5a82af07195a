// The preview views: which mode each view shows, the split into two or four
// views, the render chain over the views, zoom and the wheel.
#include <malloc.h>
#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "kv_tools.h"
#include "model/banded_refresh.h"
#include "model/kv_image_data.h"
#include "support/kv_trace_log.h"
#include "ui/my_main_window.h"
#include "ui/view_bar.h"
#include "ui/widget_style.h"
#include "views/image_view.h"
#include "views/kv_image.h"

namespace {
const double kZoomTolerance = 0.001;
const double kWheelStep = 0.9;
// Wheel travel of one notch, in eighths of a degree.
const int kWheelNotch = 120;

bool near(double z, double target) { return std::fabs(z - target) <= kZoomTolerance; }
}  // namespace

void MyMainWindow::previewButtonClicked(int id) {
    previewId_ = id;
    setActiveView(0);
    if (id < 0 || id >= ViewBar::kViewButtons) return;
    const KvDisplayMode mode = ViewBar::modeOfButton(id);
    viewModes_[0] = mode;
    emit modeChange(pictureRect(), mode);
}

void MyMainWindow::preview2ButtonClicked(int id) {
    preview2Id_ = id;
    setActiveView(1);
    if (id < 0 || id >= ViewBar::kViewButtons) return;
    const KvDisplayMode mode = ViewBar::modeOfButton(id);
    viewModes_[1] = mode;
    emit modeChange(pictureRect(), mode);
}

void MyMainWindow::setActiveView(int index) {
    activeView_ = index;
    imageData_->displayImage = viewImages_[index];
    imageData_->displayScale = views_[index] ? views_[index]->paintView->displayScale() : 1;
    imageData_->viewMode = viewModes_[index];
}

void MyMainWindow::doModeChanged(const QRect& rect) { views_[activeView_ == 1 ? 1 : 0]->paintView->updateView(rect); }

void MyMainWindow::displayOriginal() {}

bool MyMainWindow::showsKeepOrCut(int view) const {
    return viewModes_[view] == KvDisplayMode::Keep || viewModes_[view] == KvDisplayMode::Cut;
}

// A reduced display image is a small part of the picture's memory: it stays,
// and its view goes on painting from it.
void MyMainWindow::letGoOfViewImages() {
    for (int i = 0; i < viewCount_; ++i) {
        if (views_[i]->paintView->displayScale() > 1) continue;
        views_[i]->paintView->holdShownPicture();
        *viewImages_[i] = QImage();
    }
}

void MyMainWindow::takeBackViewImages() {
    bool anyLetGo = false;
    for (int i = 0; i < viewCount_; ++i) anyLetGo |= viewImages_[i]->isNull();
    if (!anyLetGo) return;
    // Part of the engine's freed working memory stays with the C library's
    // heaps (about 15 MB at 48 MP): handed back before the images are made
    // again, it is not held on top of them.
    malloc_trim(0);
    for (int i = 0; i < viewCount_; ++i) {
        if (!viewImages_[i]->isNull()) continue;
        QImage made = madeDisplayImage(views_[i]->paintView->displayScale());
        if (made.isNull()) continue;
        *viewImages_[i] = std::move(made);
        views_[i]->paintView->dropHeldPicture();
    }
}

namespace {
// Display images are reduced by the largest whole factor that the zoom's
// reciprocal holds: at most twice as fine as the screen shows them from 50 %
// up, at most half again as fine below, and just as fine at a zoom of one
// over a whole number (as at the fit of many pictures), where the view draws
// them unscaled.
int displayScaleFor(double zoom) {
    if (!(zoom > 0.0)) return 1;
    const double most = std::floor((1.0 + kZoomTolerance) / zoom);
    return std::clamp(int(std::min(most, double(KV_MOST_REDUCTION))), 1, KV_MOST_REDUCTION);
}
}  // namespace

QImage MyMainWindow::madeDisplayImage(int scale) const {
    return QImage(kvReducedSide(pictureWidth, scale), kvReducedSide(pictureHeight, scale), QImage::Format_ARGB32);
}

int MyMainWindow::wantedDisplayScale() const { return displayScaleFor(views_[0]->paintView->zoom); }

bool MyMainWindow::displayScalePending() const { return displayScaleTimer_ && displayScaleTimer_->isActive(); }

void MyMainWindow::matchDisplayScale() {
    if (!views_[0]) return;
    const int scale = wantedDisplayScale();
    bool differs = false, missing = false;
    for (int i = 0; i < viewCount_; ++i) {
        const KvImage* view = views_[i]->paintView;
        differs |= view->displayScale() != scale;
        missing |= viewImages_[i]->isNull() && !view->holdsShownPicture();
    }
    if (!differs && !missing) {
        if (displayScaleTimer_) displayScaleTimer_->stop();
        return;
    }
    if (!displayScaleTimer_) {
        displayScaleTimer_ = new QTimer(this);
        displayScaleTimer_->setSingleShot(true);
        connect(displayScaleTimer_, &QTimer::timeout, this, &MyMainWindow::applyDisplayScale);
    }
    displayScaleTimer_->start(missing ? 0 : BandedRefresh::kSettleMs);
}

// A view holding its copy during a compute gets its image when the compute
// gives the images back.
void MyMainWindow::applyDisplayScale() {
    // The engine may be writing the mask between two progress reports: the
    // images are made afterwards.
    if (computing_) {
        displayScaleTimer_->start(BandedRefresh::kSettleMs);
        return;
    }
    const int scale = wantedDisplayScale();
    const QSize picture(pictureWidth, pictureHeight);
    bool made = false;
    for (int i = 0; i < viewCount_; ++i) {
        KvImage* view = views_[i]->paintView;
        if (view->holdsShownPicture()) {
            view->setDisplayScale(scale, picture);
            continue;
        }
        if (view->displayScale() == scale && !viewImages_[i]->isNull()) continue;
        // The old image goes first: the two are never held together.
        *viewImages_[i] = QImage();
        *viewImages_[i] = madeDisplayImage(scale);
        view->setDisplayScale(scale, picture);
        made = true;
    }
    if (!made) return;
    const int active = activeView_;
    for (int i = 0; i < viewCount_; ++i) {
        setActiveView(i);
        imageData_->renderView(pictureRect());
        views_[i]->paintView->update();
    }
    setActiveView(active);
}

// A band of the checkerboard's render has nothing new for a view without
// the checkerboard: such a view is passed over.
void MyMainWindow::refreshViews(const QRect& rect) {
    kvTrace("MyMainWindow - updateView(), BEGIN, view = ", activeView_);
    if (zoomAnnounced_) {
        for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->updateView(rect);
        return;
    }
    views_[activeView_]->paintView->updateView(rect);
    ++renderedViews_;
    while (renderedViews_ < viewCount_) {
        setActiveView((activeView_ + 1) % viewCount_);
        if (!imageData_->showingCheckerBand() || showsKeepOrCut(activeView_)) {
            imageData_->requestUpdate(rect);
            return;
        }
        ++renderedViews_;
    }
    renderedViews_ = 0;
    kvTrace("MyMainWindow - updateView(), END, state = ", renderedViews_);
}

// A pan or zoom of one view moves the others with it. The display images
// are whole and current in every view, whatever part is shown: only a
// repaint.
void MyMainWindow::viewRectChanged(const QRect&, int index) {
    kvTrace("MyMainWindow - viewRectChanged(), BEGIN", index);
    if (viewCount_ > 1) {
        KvImage* source = views_[index]->paintView;
        for (int i = 0; i < viewCount_; ++i) {
            if (i == index) continue;
            KvImage* other = views_[i]->paintView;
            other->setZoom(source->zoom);
            other->offsetX = source->offsetX;
            other->offsetY = source->offsetY;
            other->update();
        }
    }
    matchDisplayScale();
    kvTrace("MyMainWindow - viewRectChanged(), END", index);
}

void MyMainWindow::doSplitView(int id) {
    const int viewsBefore = viewCount_;
    if (id == 0) {
        if (viewCount_ > 1) {
            // Back to one view: the first takes the whole preview again.
            setActiveView(0);
            for (int i = viewCount_ - 1; i >= 1; --i) {
                delete views_[i];
                views_[i] = nullptr;
                delete viewImages_[i];
                viewImages_[i] = nullptr;
            }
            viewCount_ = 1;
        }
    } else if (id == 1) {
        if (viewCount_ == 4) {
            setActiveView(0);
            viewCount_ = 2;
            for (int i = 3; i >= 2; --i) {
                delete views_[i];
                views_[i] = nullptr;
                delete viewImages_[i];
                viewImages_[i] = nullptr;
            }
        } else if (viewCount_ == 1) {
            for (int i = 1; i < 2; ++i) {
                viewImages_[i] = new QImage(*viewImages_[0]);
                views_[i] = new ImageView(viewImages_[i], this);
                views_[i]->copyViewState(views_[0]->paintView, i);
                viewGrid->addWidget(views_[i], 0, 1);
                connectView(views_[i]);
            }
            viewCount_ = 2;
        }
    } else if (id == 2 && viewCount_ < 4) {
        viewModes_[1] = KvDisplayMode::Mask;
        const QPoint cells[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int i = viewCount_; i < 4; ++i) {
            viewImages_[i] = new QImage(*viewImages_[0]);
            views_[i] = new ImageView(viewImages_[i], this);
            views_[i]->copyViewState(views_[0]->paintView, i);
            viewGrid->addWidget(views_[i], cells[i].x(), cells[i].y());
            connectView(views_[i]);
        }
        viewCount_ = 4;
    }
    // A new view's image is a copy of the first view's, and the second view
    // may have changed its mode: every view renders the whole picture once,
    // which pans and zooms then only show.
    if (viewCount_ > viewsBefore) {
        renderedViews_ = 0;
        setActiveView(0);
        imageData_->requestUpdate(pictureRect());
    }
    viewBarFrame->showSplit(id, viewModes_[0], viewModes_[1]);
    updateZoomControls();
}

void MyMainWindow::updateZoomControls() {
    kvTrace("MyMainWindow - zoomChanged(), ", "BEGIN");
    KvImage* first = views_[0]->paintView;
    const double z = first->zoom;
    const double fit = first->fitZoom();
    zoom100Act->setEnabled(true);
    zoomFitAct->setEnabled(true);
    if (fit + 0.00001 >= z) zoomFitAct->setEnabled(false);
    if (z >= 0.999 && z <= 1.001) zoom100Act->setEnabled(false);
    announceZoom(z);
    kvTrace("MyMainWindow - zoomChanged(), END, zoom = ", z);
}

namespace {
struct FixedZoom {
    double target;
    const char* label;
};
}  // namespace

// A fixed zoom step of the first view (the others follow it); the label goes
// onto the zoom button, and into zoomText unless it is only shown.
static void applyFixedZoom(KvImage* first, QToolButton* button, QString& zoomText_, const FixedZoom& step,
                           bool keepLabel) {
    if (near(first->zoom, step.target)) return;
    first->setZoom(step.target);
    if (keepLabel) {
        button->setText(step.label);
    } else {
        zoomText_ = step.label;
        button->setText(zoomText_);
    }
}

void MyMainWindow::zoom400() {
    applyFixedZoom(views_[0]->paintView, zoomMenuButton_, zoomText_, {4.0, "400%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom300() {
    applyFixedZoom(views_[0]->paintView, zoomMenuButton_, zoomText_, {3.0, "300%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom200() {
    applyFixedZoom(views_[0]->paintView, zoomMenuButton_, zoomText_, {2.0, "200%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom100() {
    applyFixedZoom(views_[0]->paintView, zoomMenuButton_, zoomText_, {1.0, "100%"}, true);
    updateZoomControls();
}
void MyMainWindow::zoom50() {
    applyFixedZoom(views_[0]->paintView, zoomMenuButton_, zoomText_, {0.5, "50%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom33() {
    applyFixedZoom(views_[0]->paintView, zoomMenuButton_, zoomText_, {0.33, "33"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom25() {
    applyFixedZoom(views_[0]->paintView, zoomMenuButton_, zoomText_, {0.25, "25"}, false);
    updateZoomControls();
}

void MyMainWindow::zoomFit() {
    KvImage* first = views_[0]->paintView;
    if (near(first->zoom, first->fitZoom())) return;
    first->setZoom(0);
    zoomMenuButton_->setText("Fit");
    updateZoomControls();
}

void MyMainWindow::toggleZoom() {
    KvImage* first = views_[0]->paintView;
    if (!near(first->zoom, first->fitZoom())) {
        zoomFit();
        return;
    }
    if (zoomText_ == "200%") zoom200();
    else if (zoomText_ == "300%") zoom300();
    else if (zoomText_ == "400%") zoom400();
    else if (zoomText_ == "50%") zoom50();
    else zoom100();
}

namespace {
void labelStep(double z, QString& zoomText_) {
    const FixedZoom labels[] = {{1.0, "100%"}, {2.0, "200%"}, {3.0, "300%"}, {4.0, "400%"}, {0.5, "50%"}};
    for (const FixedZoom& l : labels)
        if (near(z, l.target)) zoomText_ = l.label;
}
}  // namespace

void MyMainWindow::zoomIn() {
    KvImage* first = views_[0]->paintView;
    const double z = first->zoom;
    if (z >= KvImage::kMaxZoom) return;
    double n = z;
    if (z < 1.0) {
        if (z < 1.0 / 6 && !near(z, 1.0 / 6)) n = 1.0 / 6;
        else if (near(z, 1.0 / 6)) n = 0.2;
        else if (near(z, 0.2)) n = 0.25;
        else if (near(z, 0.25)) n = 1.0 / 3;
        else if (near(z, 1.0 / 3)) n = 0.5;
        else if (near(z, 0.5)) n = 1.0;
    } else {
        if (near(z, 1.0)) n = 2.0;
        else if (near(z, 2.0)) n = 3.0;
        else if (near(z, 3.0)) n = 4.0;
    }
    first->setZoom(n);
    updateZoomControls();
    labelStep(first->zoom, zoomText_);
    zoomMenuButton_->setText(zoomText_);
}

void MyMainWindow::zoomOut() {
    KvImage* first = views_[0]->paintView;
    const double z = first->zoom;
    if (z <= first->fitZoom()) return;
    double n = z;
    if (z < 1.0) {
        if (near(z, 0.2)) n = 1.0 / 6;
        else if (near(z, 0.25)) n = 0.2;
        else if (near(z, 1.0 / 3)) n = 0.25;
        else if (near(z, 0.5)) n = 1.0 / 3;
    } else {
        if (near(z, 1.0)) n = 0.5;
        else if (near(z, 2.0)) n = 1.0;
        else if (near(z, 3.0)) n = 2.0;
        else if (near(z, 4.0)) n = 3.0;
        else if (z > 4.0) n = 4.0;
    }
    first->setZoom(n);
    updateZoomControls();
    labelStep(first->zoom, zoomText_);
    zoomMenuButton_->setText(zoomText_);
}

// Whole wheel notches (up positive, down negative) in the travel so far; a turn the
// other way drops what was left over in the old direction.
int MyMainWindow::wheelSteps(int delta) {
    if ((delta < 0 && wheelRemainder_ > 0) || (delta > 0 && wheelRemainder_ < 0)) wheelRemainder_ = 0;
    wheelRemainder_ += delta;
    const int steps = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ -= steps * kWheelNotch;
    return steps;
}

void MyMainWindow::wheelEvent(QWheelEvent* e) {
    if (!viewFrame_->frameGeometry().contains(viewFrame_->parentWidget()->mapFrom(this, e->position().toPoint()))) {
        e->ignore();
        return;
    }
    const int steps = wheelSteps(e->angleDelta().y());
    e->accept();
    if (steps == 0) return;
    const double z = views_[0]->paintView->zoom;
    const double n = z / std::pow(kWheelStep, steps);
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->setZoom(n);
    zoomMenuButton_->setText(QString::number(n * 100, 'f', 0) + "%");
    announceZoom(n);
}

void MyMainWindow::announceZoom(double zoom) {
    {
        const QScopedValueRollback<bool> announced(zoomAnnounced_, true);
        emit zoomChanged(static_cast<float>(zoom));
    }
    matchDisplayScale();
}

void MyMainWindow::resizeEvent(QResizeEvent* e) {
    kvTrace("MyMainWindow - resizeEvent(), ", "BEGIN");
    updateZoomControls();
    QMainWindow::resizeEvent(e);
    kvTrace("MyMainWindow - resizeEvent(), ", "END");
}

void MyMainWindow::onPanStarted() { panning_ = true; }

void MyMainWindow::onPanCompleted() { panning_ = false; }
