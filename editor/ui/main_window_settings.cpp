// The window's settings, the trimap/mask files and the background colour.
#include <QButtonGroup>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QStandardPaths>
#include <QToolButton>

#include "binding/kv_im_proc.h"
#include "dialogs/kv_preferences_dialog.h"
#include "model/kv_image_data.h"
#include "model/mask_tiff.h"
#include "support/kv_settings.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/my_main_window.h"
#include "ui/user_message.h"
#include "ui/view_bar.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"

namespace {
const char* const kTiffFilter = "Images (*.tiff)";

// Where the trimap dialogs open: the Desktop, or the home folder where there is none.
QString desktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QDir(desktop).exists() ? desktop : QDir::homePath();
}
}  // namespace

void MyMainWindow::readSettings() {
    restoreGeometry(KvSettings::read(KvSettings::kGeometry));
    const int size = KvSettings::brushSize();
    views_[0]->paintView->setBrushRadius((size - 1) / 2);
    brushGroupBox->setBrushSize(size);
    // The picture was rendered once, with these same levels, when the
    // image model was set up: no second render of the whole picture.
    applyCompGain(0);
    if (KvImProc* proc = kvImProc()) imageData_->setLevels(proc->levelHi, proc->levelLo);
    setStickyMode(KvSettings::stickyMode());
    const bool checker = KvSettings::useCheckerboard();
    imageData_->setCheckerboard(checker);
    if (!checker) {
        const QColor colour = KvSettings::backgroundColour();
        imageData_->backgroundColour[0] = static_cast<unsigned char>(colour.red());
        imageData_->backgroundColour[1] = static_cast<unsigned char>(colour.green());
        imageData_->backgroundColour[2] = static_cast<unsigned char>(colour.blue());
    }
}

void MyMainWindow::saveSettings() {
    // One bounded wait for the store for both keys: OK and Cancel never hang
    // on a store another process keeps locked.
    const auto store = KvSettings::openForWriting();
    if (!store) return;
    KvSettings::write(*store, KvSettings::kGeometry, saveGeometry());
    // Brush sizes are whole numbers: stored as one so the plug-ins read it too.
    KvSettings::write(*store, KvSettings::kBrushSize, qRound(brushGroupBox->brushSize()));
}

void MyMainWindow::doPreferences() {
    // Whatever closed the dialog, the two keys the window caches are read again.
    {
        KvPreferencesDialog dialog;
        dialog.exec();
    }
    if (KvImProc* proc = kvImProc()) proc->highQuality = KvSettings::highQualityCompute();
    setStickyMode(KvSettings::stickyMode());
}

namespace {
bool keepOrCutShown(const MyMainWindow& w) {
    const auto keepOrCut = [](int id) { return id == ViewBar::kKeepButton || id == ViewBar::kCutButton; };
    const int first = w.viewBar()->checkedView();
    const int second = w.viewBar()->checkedSecondView();
    return keepOrCut(first) || (w.viewCount() == 2 && keepOrCut(second)) || w.viewCount() == 4;
}
}  // namespace

void MyMainWindow::doChangeBGColor() {
    const QColor colour = QColorDialog::getColor(Qt::gray, this);
    if (colour.isValid()) {
        imageData_->backgroundColour[0] = static_cast<unsigned char>(colour.red());
        imageData_->backgroundColour[1] = static_cast<unsigned char>(colour.green());
        imageData_->backgroundColour[2] = static_cast<unsigned char>(colour.blue());
        imageData_->setCheckerboard(false);
        KvSettings::write(KvSettings::kBgColor, colour);
        KvSettings::write(KvSettings::kUseCheckerboard, false);
        if (keepOrCutShown(*this)) {
            emit requestUpdate(pictureRect());
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void MyMainWindow::resetBGColor() {
    imageData_->setCheckerboard(true);
    KvSettings::write(KvSettings::kUseCheckerboard, true);
    if (keepOrCutShown(*this)) {
        emit requestUpdate(pictureRect());
    }
}

void MyMainWindow::doSaveAlpha() {
    const QString proposed = desktopFolder() + QDir::separator() + "untitled.tiff";
    const QString path = QFileDialog::getSaveFileName(this, tr("Save TriMap/Mask"), proposed, tr(kTiffFilter));
    if (path.isEmpty()) return;
    // The stage goes into the file's own tag; the mask bytes are written as they are.
    const MaskFileStage stage = refineStage_ ? MaskFileStage::Mask : MaskFileStage::Trimap;
    if (!writeMaskTiff(path, *imageData_->maskImage, stage).isEmpty())
        showUserMessage(
            tr("<h3>Failed to Save Trimap/Mask</h3><p>Please make sure that you have permission to write to the "
               "folder."));
}

void MyMainWindow::doLoadAlpha() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Load TriMap/Mask"), desktopFolder(), tr(kTiffFilter));
    if (path.isEmpty()) return;
    loadAlphaFrom(path);
}

void MyMainWindow::loadAlphaFrom(const QString& path) {
    if (!imageData_->loadTrimap(path)) {
        // The reason ("file name: reason") tells a wrong size from an unreadable or colour file.
        showUserMessage(tr("<h3>TriMap/Mask Failed To Load</h3><p>Please make sure that the trimap or mask is for this "
                           "image.") +
                        "<p>" + imageData_->trimapLoadError().toHtmlEscaped());
        return;
    }
    // The stage follows the file: its tag, or bit 1 of the first byte in files without one.
    const bool trimap = maskFileStage(path, *imageData_->maskImage->constBits()) == MaskFileStage::Trimap;
    if (trimap) {
        if (refineStage_) {
            brushGroupBox->flipMagicBrush();
            if (adjustGroupBox->isVisible()) adjustGroupBox->hide();
        }
        if (viewCount_ == 1 && viewBarFrame->checkedView() != ViewBar::kTrimapButton)
            viewBarFrame->chooseView(ViewBar::kTrimapButton);
        refineStage_ = false;
    } else {
        if (!refineStage_) {
            refineStage_ = true;
            brushGroupBox->showMagicBrush();
            setCompShift(static_cast<int>(adjustGroupBox->maskStrength()));
            if (adjustGroupBox->isHidden()) adjustGroupBox->show();
        }
        if (viewCount_ == 1 && viewBarFrame->checkedView() == ViewBar::kTrimapButton)
            viewBarFrame->chooseView(ViewBar::kMaskButton);
    }
}
