// COMPUTE MASK and its progress, the adjustment sliders, OK and Cancel.
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "app/argb_helpers.h"
#include "app/kv_im_proc.h"
#include "app/kv_trace_log.h"
#include "model/kv_image_data.h"
#include "ui/my_main_window.h"
#include "ui/user_message.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"

namespace {
const int kKeepMode = 3;
const int kTrimapButton = 1;
}  // namespace

void MyMainWindow::computeClicked() {
    KvImProc* proc = kvImProc();
    const bool computedBefore = proc && proc->computed;
    showHint(tr("Computing ... "));
    setCursor(Qt::BusyCursor);
    emit compute(0);
    if (computedBefore || !proc || !proc->computed) return;
    // The first successful compute: into the refine stage.
    refineStage = true;
    magicBrushPanel->show();
    magicBrushToggle->click();
    setCompShift(static_cast<int>(maskStrengthSlider->value));
    if (viewCount == 1 && previewButtonGroup->checkedId() == kTrimapButton) maskViewButton->click();
    imageData->setHQFgRecovery(true);
    if (recoverySlider->value != 0) doFgBlend(static_cast<int>(recoverySlider->value));
}

void MyMainWindow::computeStarted(int) {
    setCursor(Qt::BusyCursor);
    for (int i = 0; i < viewCount; ++i) {
        views[i]->paintView->unsetCursor();
        views[i]->paintView->setCursor(Qt::BusyCursor);
    }
}

void MyMainWindow::computeCompleted(int mode) {
    messageLabel->clear();
    unsetCursor();
    updateViewCursors();
    if (mode == 0 && adjustGroupBox->isHidden()) adjustGroupBox->show();
}

void MyMainWindow::computeFailed(int) {
    messageLabel->clear();
    unsetCursor();
    updateViewCursors();
}

void MyMainWindow::computeCancelled(int mode) { computeFailed(mode); }

void MyMainWindow::updateProgress(int done, int total) {
    if (!progressShown) {
        progressShown = true;
        progressBar->setRange(0, total);
        progressBar->show();
    }
    progressBar->setValue(done);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (done >= total) {
        progressShown = false;
        progressBar->hide();
    }
}

void MyMainWindow::setCompGain(int value) {
    KvImProc* proc = kvImProc();
    const int v = qBound(-100, value, 100);
    int hi = 255, lo = 0;
    float feather = 0;
    if (v >= 0) {
        lo = v / 2;
        hi = 255 - v;
    } else {
        feather = -v / 100.0f;
    }
    if (proc) {
        proc->levelHi = static_cast<unsigned char>(hi);
        proc->levelLo = static_cast<unsigned char>(lo);
    }
    imageData->setLevels(hi, lo);
    imageData->feather = feather;
    QRect whole = pictureRect();
    emit requestUpdate(whole);
}

void MyMainWindow::setCompShift(int value) {
    KvImProc* proc = kvImProc();
    const int s = qBound(0, value, 100);
    const int hi = proc ? proc->levelHi : 255;
    const int lo = proc ? proc->levelLo : 0;
    imageData->setLevels(qMax(0, hi - s), qMax(0, lo - s));
    QRect whole = pictureRect();
    emit requestUpdate(whole);
}

void MyMainWindow::setDilateErodeSize(int value) {
    imageData->edgeShift = value;
    QRect whole = pictureRect();
    emit requestUpdate(whole);
}

void MyMainWindow::doFgBlend(int value) {
    bool keepShown = false;
    for (int i = 0; i < viewCount; ++i) keepShown = keepShown || viewModes[i] == kKeepMode;
    if (!keepShown) keepViewButton->click();
    imageData->setFgBlend(value);
}

void MyMainWindow::doDeSaturation(int value) {
    for (int i = 0; i < viewCount; ++i) {
        if (viewModes[i] == kKeepMode) {
            imageData->setDesaturation(value);
            return;
        }
    }
}

void MyMainWindow::onHQFgRcvClicked(bool on) {
    imageData->setHQFgRecovery(on);
    if (on && recoverySlider->value != 0) doFgBlend(static_cast<int>(recoverySlider->value));
}

void MyMainWindow::setHQCompute(bool on) {
    if (KvImProc* proc = kvImProc()) proc->highQuality = on;
}

void MyMainWindow::doQuickCompute() {
    setHQCompute(false);
    computeClicked();
}

void MyMainWindow::doHQCompute() {
    setHQCompute(true);
    computeClicked();
}

void MyMainWindow::okClicked() {
    kvTrace("KQ-MainWindow::okClicked()", "begin");
    KvImProc* proc = kvImProc();
    if (!proc || !proc->computed) {
        showUserMessage(tr("<h3>Reminder</h3><p>You have not processed your mask yet. Please select the Compute button to "
                    "complete your mask before pressing OK in the main window."));
        return;
    }
    QImage& mask = *imageData->maskImage;
    QImage& colour = *imageData->colourImage;
    const int r = proc->kvScaleAlpha(mask.bits(), static_cast<int>(mask.bytesPerLine()), mask.width(), mask.height(),
                                     static_cast<unsigned char>(imageData->levelHi),
                                     static_cast<unsigned char>(imageData->levelLo), imageData->feather,
                                     imageData->edgeShift, 1);
    if (desaturationSlider->value > 0)
        proc->kvDesaturation(colour.bits(), static_cast<int>(colour.bytesPerLine()), mask.width(), mask.height(),
                             mask.bits(), static_cast<int>(mask.bytesPerLine()),
                             static_cast<float>(desaturationSlider->value / 100.0));
    copyArgbRect(colour, *imageData->sourceImage, pictureRect());
    swapMaskZeroOne(mask);
    windowResult = r == 1 ? KV_WINDOW_OK : KV_WINDOW_FAILED;
    saveSettings();
    closeAllowed = true;
    close();
}

void MyMainWindow::cancelClicked() {
    saveSettings();
    windowResult = KV_WINDOW_CANCELLED;
    closeAllowed = true;
    close();
}
