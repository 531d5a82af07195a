// The preview views: which mode each view shows, the split into two or four
// views, the render chain over the views, zoom and the wheel.
#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

#include "app/kv_trace_log.h"
#include "model/kv_image_data.h"
#include "ui/my_main_window.h"
#include "ui/widget_style.h"
#include "views/image_view.h"
#include "views/kv_image.h"

namespace {
// Render mode of each view button id; Keep and Cut show the background button.
const int kModeOfButton[] = {0, 1, 5, 3, 4};
const double kZoomTolerance = 0.001;
const double kWheelStep = 0.9;
// Wheel travel of one notch, in eighths of a degree.
const int kWheelNotch = 120;

bool near(double z, double target) { return std::fabs(z - target) <= kZoomTolerance; }
}  // namespace

void MyMainWindow::highlightPreviewButton(int id, bool active) {
    if (QAbstractButton* b = previewButtonGroup->button(id))
        b->setStyleSheet(active ? KvLook::kViewButtonSelected : KvLook::kViewButtonUnselected);
}

void MyMainWindow::highlightPreview2Button(int id, bool active) {
    if (QAbstractButton* b = preview2ButtonGroup->button(id))
        b->setStyleSheet(active ? KvLook::kViewButtonSelected : KvLook::kViewButtonUnselected);
}

void MyMainWindow::previewButtonClicked(int id) {
    highlightPreviewButton(previewId, false);
    previewId = id;
    highlightPreviewButton(id, true);
    setActiveView(0);
    bgColorButton->hide();
    if (id < 0 || id > 4) return;
    const int mode = kModeOfButton[id];
    if (mode == 3 || mode == 4) bgColorButton->show();
    viewModes[0] = mode;
    QRect whole = pictureRect();
    emit modeChange(whole, mode);
}

void MyMainWindow::preview2ButtonClicked(int id) {
    highlightPreview2Button(preview2Id, false);
    preview2Id = id;
    highlightPreview2Button(id, true);
    setActiveView(1);
    bgColorButton->hide();
    if (id < 0 || id > 4) return;
    const int mode = kModeOfButton[id];
    if (mode == 3 || mode == 4) bgColorButton->show();
    viewModes[1] = mode;
    QRect whole = pictureRect();
    emit modeChange(whole, mode);
}

void MyMainWindow::setActiveView(int index) {
    activeView = index;
    imageData->displayImage = viewImages[index];
    imageData->viewMode = viewModes[index];
}

void MyMainWindow::doModeChanged(QRect& rect) { views[activeView == 1 ? 1 : 0]->paintView->updateView(rect); }

void MyMainWindow::displayOriginal() {}

void MyMainWindow::updateView(QRect& rect) {
    kvTrace("MyMainWindow - updateView(), BEGIN, view = ", activeView);
    views[activeView]->paintView->updateView(rect);
    ++renderedViews;
    if (renderedViews < viewCount) {
        setActiveView((activeView + 1) % viewCount);
        imageData->requestUpdate(rect);
    } else {
        renderedViews = 0;
    }
    kvTrace("MyMainWindow - updateView(), END, state = ", renderedViews);
}

void MyMainWindow::viewRectChanged(QRect& rect, int index) {
    kvTrace("MyMainWindow - viewRectChanged(), BEGIN", index);
    if (viewCount > 1) {
        KvImage* source = views[index]->paintView;
        for (int i = 0; i < viewCount; ++i) {
            if (i == index) continue;
            KvImage* other = views[i]->paintView;
            other->setZoom(source->zoom);
            other->offsetX = source->offsetX;
            other->offsetY = source->offsetY;
        }
        renderedViews = 0;
        imageData->requestUpdate(rect);
    }
    kvTrace("MyMainWindow - viewRectChanged(), END", index);
}

void MyMainWindow::doSplitView(int id) {
    if (id == 0) {
        if (viewCount > 1) {
            // Back to one view: the first takes the whole preview again.
            setActiveView(0);
            for (int i = viewCount - 1; i >= 1; --i) {
                delete views[i];
                views[i] = nullptr;
                delete viewImages[i];
                viewImages[i] = nullptr;
            }
            viewCount = 1;
        }
    } else if (id == 1) {
        if (viewCount == 4) {
            setActiveView(0);
            viewCount = 2;
            for (int i = 3; i >= 2; --i) {
                delete views[i];
                views[i] = nullptr;
                delete viewImages[i];
                viewImages[i] = nullptr;
            }
        } else if (viewCount == 1) {
            for (int i = 1; i < 2; ++i) {
                viewImages[i] = new QImage(*viewImages[0]);
                views[i] = new ImageView(viewImages[i], this);
                views[i]->copyViewState(views[0]->paintView, i);
                viewGrid->addWidget(views[i], 0, 1);
                connectView(views[i]);
            }
            viewCount = 2;
        }
    } else if (id == 2 && viewCount < 4) {
        viewModes[1] = 5;
        const QPoint cells[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int i = viewCount; i < 4; ++i) {
            viewImages[i] = new QImage(*viewImages[0]);
            views[i] = new ImageView(viewImages[i], this);
            views[i]->copyViewState(views[0]->paintView, i);
            viewGrid->addWidget(views[i], cells[i].x(), cells[i].y());
            connectView(views[i]);
        }
        viewCount = 4;
    }
    if (viewCount > 1) {
        QRect visible = views[0]->paintView->visibleImageRect();
        renderedViews = 0;
        setActiveView(0);
        imageData->requestUpdate(visible);
    }
    // The split buttons: the chosen one is off, the second row shows with
    // two views, the background button wherever a view shows Keep or Cut.
    split1Button->setEnabled(id != 0);
    split2Button->setEnabled(id != 1);
    split4Button->setEnabled(id != 2);
    QToolButton* const secondRow[] = {originalView2Button, trimapView2Button, maskView2Button, keepView2Button,
                                      cutView2Button};
    for (QToolButton* b : secondRow) b->setVisible(id == 1);
    if (id == 0) bgColorButton->setVisible(viewModes[0] == 3 || viewModes[0] == 4);
    if (id == 1) {
        const int buttonOfMode[] = {0, 1, -1, 3, 4, 2};
        if (QAbstractButton* b = preview2ButtonGroup->button(buttonOfMode[viewModes[1]])) b->setChecked(true);
        if (viewModes[1] == 3 || viewModes[1] == 4) bgColorButton->show();
    }
    if (id == 2) bgColorButton->show();
    updateZoomControls();
}

void MyMainWindow::updateZoomControls() {
    kvTrace("MyMainWindow - zoomChanged(), ", "BEGIN");
    KvImage* first = views[0]->paintView;
    const double z = first->zoom;
    const double fit = first->fitZoom();
    zoom100Act->setEnabled(true);
    zoomFitAct->setEnabled(true);
    if (fit + 0.00001 >= z) zoomFitAct->setEnabled(false);
    if (z >= 0.999 && z <= 1.001) zoom100Act->setEnabled(false);
    emit zoomChanged(static_cast<float>(z));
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
static void applyFixedZoom(KvImage* first, QToolButton* button, QString& zoomText, const FixedZoom& step,
                           bool keepLabel) {
    if (near(first->zoom, step.target)) return;
    first->setZoom(step.target);
    if (keepLabel) {
        button->setText(step.label);
    } else {
        zoomText = step.label;
        button->setText(zoomText);
    }
}

void MyMainWindow::zoom400() {
    applyFixedZoom(views[0]->paintView, zoomMenuButton, zoomText, {4.0, "400%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom300() {
    applyFixedZoom(views[0]->paintView, zoomMenuButton, zoomText, {3.0, "300%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom200() {
    applyFixedZoom(views[0]->paintView, zoomMenuButton, zoomText, {2.0, "200%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom100() {
    applyFixedZoom(views[0]->paintView, zoomMenuButton, zoomText, {1.0, "100%"}, true);
    updateZoomControls();
}
void MyMainWindow::zoom50() {
    applyFixedZoom(views[0]->paintView, zoomMenuButton, zoomText, {0.5, "50%"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom33() {
    applyFixedZoom(views[0]->paintView, zoomMenuButton, zoomText, {0.33, "33"}, false);
    updateZoomControls();
}
void MyMainWindow::zoom25() {
    applyFixedZoom(views[0]->paintView, zoomMenuButton, zoomText, {0.25, "25"}, false);
    updateZoomControls();
}

void MyMainWindow::zoomFit() {
    KvImage* first = views[0]->paintView;
    if (near(first->zoom, first->fitZoom())) return;
    first->setZoom(0);
    zoomMenuButton->setText("Fit");
    updateZoomControls();
}

void MyMainWindow::toggleZoom() {
    KvImage* first = views[0]->paintView;
    if (!near(first->zoom, first->fitZoom())) {
        zoomFit();
        return;
    }
    if (zoomText == "200%") zoom200();
    else if (zoomText == "300%") zoom300();
    else if (zoomText == "400%") zoom400();
    else if (zoomText == "50%") zoom50();
    else zoom100();
}

namespace {
void labelStep(double z, QString& zoomText) {
    const FixedZoom labels[] = {{1.0, "100%"}, {2.0, "200%"}, {3.0, "300%"}, {4.0, "400%"}, {0.5, "50%"}};
    for (const FixedZoom& l : labels)
        if (near(z, l.target)) zoomText = l.label;
}
}  // namespace

void MyMainWindow::zoomIn() {
    KvImage* first = views[0]->paintView;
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
    labelStep(first->zoom, zoomText);
    zoomMenuButton->setText(zoomText);
}

void MyMainWindow::zoomOut() {
    KvImage* first = views[0]->paintView;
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
    labelStep(first->zoom, zoomText);
    zoomMenuButton->setText(zoomText);
}

// Whole wheel notches (up positive, down negative) in the travel so far; a turn the
// other way drops what was left over in the old direction.
int MyMainWindow::wheelSteps(int delta) {
    if ((delta < 0 && wheelRemainder > 0) || (delta > 0 && wheelRemainder < 0)) wheelRemainder = 0;
    wheelRemainder += delta;
    const int steps = wheelRemainder / kWheelNotch;
    wheelRemainder -= steps * kWheelNotch;
    return steps;
}

void MyMainWindow::wheelEvent(QWheelEvent* e) {
    if (!viewFrame->frameGeometry().contains(viewFrame->parentWidget()->mapFrom(this, e->position().toPoint()))) {
        e->ignore();
        return;
    }
    const int steps = wheelSteps(e->angleDelta().y());
    e->accept();
    if (steps == 0) return;
    const double z = views[0]->paintView->zoom;
    const double n = z / std::pow(kWheelStep, steps);
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->setZoom(n);
    zoomMenuButton->setText(QString::number(n * 100, 'f', 0) + "%");
    emit zoomChanged(static_cast<float>(n));
}

void MyMainWindow::resizeEvent(QResizeEvent* e) {
    kvTrace("MyMainWindow - resizeEvent(), ", "BEGIN");
    updateZoomControls();
    QMainWindow::resizeEvent(e);
    kvTrace("MyMainWindow - resizeEvent(), ", "END");
}

void MyMainWindow::onPanStarted() { panning = true; }

void MyMainWindow::onPanCompleted() { panning = false; }
