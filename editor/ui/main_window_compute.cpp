// COMPUTE MASK and its progress, the adjustment sliders, OK and Cancel.
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QWindow>

#include "binding/kv_im_proc.h"
#include "model/kv_image_data.h"
#include "support/argb_helpers.h"
#include "support/kv_trace_log.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/my_main_window.h"
#include "ui/user_message.h"
#include "ui/view_bar.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"

namespace {

// The bar moves and pending events go through at most this often during a
// compute.
const qint64 kProgressEveryMs = 40;
}  // namespace

void MyMainWindow::computeClicked() {
    KvImProc* proc = kvImProc();
    const bool computedBefore = proc && proc->computed;
    showHint(tr("Computing ... "));
    setCursor(Qt::BusyCursor);
    // The first compute goes on to the Mask view from the Trimap view, which
    // renders the whole picture: its result is not rendered in the Trimap
    // view before.
    const bool toMaskView = !computedBefore && viewCount_ == 1 && viewBarFrame->checkedView() == ViewBar::kTrimapButton;
    imageData_->rendersComputeResult = !toMaskView;
    emit compute(0);
    imageData_->rendersComputeResult = true;
    if (computedBefore || !proc || !proc->computed) return;
    // The first successful compute: into the refine stage.
    refineStage_ = true;
    brushGroupBox->showMagicBrush();
    setCompShift(static_cast<int>(adjustGroupBox->maskStrength()));
    if (toMaskView) viewBarFrame->chooseView(ViewBar::kMaskButton);
    imageData_->setHQFgRecovery(true);
    if (adjustGroupBox->recovery() != 0) doFgBlend(static_cast<int>(adjustGroupBox->recovery()));
}

// The busy cursor and the adjustment panel the first compute shows: loading
// the cursor from its theme and laying out and drawing the panel for the
// first time took several milliseconds of that compute. The cursor is made
// on a window that is never shown (the platform keeps it for every window
// after), and the hidden panel drawn off the screen.
void MyMainWindow::prepareFirstCompute() {
    {
        QWindow neverShown;
        neverShown.create();
        neverShown.setCursor(Qt::BusyCursor);
    }
    if (adjustGroupBox->isHidden()) (void)adjustGroupBox->grab();
}

void MyMainWindow::computeStarted(int) {
    computing_ = true;
    setCursor(Qt::BusyCursor);
    for (int i = 0; i < viewCount_; ++i) {
        views_[i]->paintView->unsetCursor();
        views_[i]->paintView->setCursor(Qt::BusyCursor);
    }
}

void MyMainWindow::computeCompleted(int mode) {
    computing_ = false;
    messageLabel_->clear();
    unsetCursor();
    updateViewCursors();
    if (mode == 0 && adjustGroupBox->isHidden()) adjustGroupBox->show();
}

void MyMainWindow::computeFailed(int) {
    computing_ = false;
    messageLabel_->clear();
    unsetCursor();
    updateViewCursors();
}

void MyMainWindow::computeCancelled(int mode) { computeFailed(mode); }

void MyMainWindow::updateProgress(int done, int total) {
    if (!progressShown_) {
        progressShown_ = true;
        progressBar_->setRange(0, total);
        progressBar_->show();
    }
    // The engine waits while the bar paints (setValue repaints at once) and
    // events are processed, and it reports hundreds to thousands of times a
    // compute: the bar moves and pending events go through on the first
    // report and then at most every kProgressEveryMs.
    if (!progressEventsClock_.isValid() || progressEventsClock_.hasExpired(kProgressEveryMs)) {
        progressBar_->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        progressEventsClock_.start();
    }
    if (done >= total) {
        progressEventsClock_.invalidate();
        progressShown_ = false;
        progressBar_->hide();
    }
}

void MyMainWindow::setCompGain(int value) {
    applyCompGain(value);
    QRect whole = pictureRect();
    emit requestUpdate(whole);
}

void MyMainWindow::applyCompGain(int value) {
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
    imageData_->setLevels(hi, lo);
    imageData_->feather = feather;
}

void MyMainWindow::setCompShift(int value) {
    KvImProc* proc = kvImProc();
    const int s = qBound(0, value, 100);
    const int hi = qMax(0, (proc ? proc->levelHi : 255) - s);
    const int lo = qMax(0, (proc ? proc->levelLo : 0) - s);
    // The same levels show the same pixels: no render of the whole picture
    // (the first compute sets them as they were).
    if (hi == imageData_->levelHi && lo == imageData_->levelLo) return;
    imageData_->setLevels(hi, lo);
    emit requestUpdate(pictureRect());
}

void MyMainWindow::setDilateErodeSize(int value) {
    imageData_->edgeShift = value;
    emit requestUpdate(pictureRect());
}

void MyMainWindow::doFgBlend(int value) {
    bool keepShown = false;
    for (int i = 0; i < viewCount_; ++i) keepShown = keepShown || viewModes_[i] == KvDisplayMode::Keep;
    if (!keepShown) viewBarFrame->chooseView(ViewBar::kKeepButton);
    imageData_->setFgBlend(value);
}

void MyMainWindow::doDeSaturation(int value) {
    for (int i = 0; i < viewCount_; ++i) {
        if (viewModes_[i] == KvDisplayMode::Keep) {
            imageData_->setDesaturation(value);
            return;
        }
    }
}

void MyMainWindow::onHQFgRcvClicked(bool on) {
    imageData_->setHQFgRecovery(on);
    if (on && adjustGroupBox->recovery() != 0) doFgBlend(static_cast<int>(adjustGroupBox->recovery()));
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
        showUserMessage(
            tr("<h3>Reminder</h3><p>You have not processed your mask yet. Please select the Compute button to "
               "complete your mask before pressing OK in the main window."));
        return;
    }
    QImage& mask = *imageData_->maskImage;
    QImage& colour = imageData_->finalColours();
    const int r = proc->kvScaleAlpha(mask.bits(), static_cast<int>(mask.bytesPerLine()), mask.width(), mask.height(),
                                     static_cast<unsigned char>(imageData_->levelHi),
                                     static_cast<unsigned char>(imageData_->levelLo), imageData_->feather,
                                     imageData_->edgeShift, 1);
    if (adjustGroupBox->desaturation() > 0)
        proc->kvDesaturation(colour.bits(), static_cast<int>(colour.bytesPerLine()), mask.width(), mask.height(),
                             mask.bits(), static_cast<int>(mask.bytesPerLine()),
                             static_cast<float>(adjustGroupBox->desaturation() / 100.0));
    copyArgbRect(colour, *imageData_->sourceImage, pictureRect());
    swapMaskZeroOne(mask);
    windowResult_ = r == 1 ? KV_WINDOW_OK : KV_WINDOW_FAILED;
    saveSettings();
    closeAllowed_ = true;
    close();
}

void MyMainWindow::cancelClicked() {
    saveSettings();
    windowResult_ = KV_WINDOW_CANCELLED;
    closeAllowed_ = true;
    close();
}
