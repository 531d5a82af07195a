// The window's settings, the trimap/mask files and the background colour.
#include <QButtonGroup>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QStandardPaths>
#include <QToolButton>

#include "app/kv_im_proc.h"
#include "app/kv_settings.h"
#include "dialogs/kv_preferences_dialog.h"
#include "model/mask_tiff.h"
#include "model/kv_image_data.h"
#include "ui/my_main_window.h"
#include "ui/user_message.h"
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
    views[0]->paintView->setBrushRadius((size - 1) / 2);
    brushSizeSlider->setSliderValue(size);
    setCompGain(0);
    if (KvImProc* proc = kvImProc()) imageData->setLevels(proc->levelHi, proc->levelLo);
    QRect whole = pictureRect();
    emit requestUpdate(whole);
    setStickyMode(KvSettings::stickyMode());
    const bool checker = KvSettings::useCheckerboard();
    imageData->setCheckerboard(checker);
    if (!checker) {
        const QColor colour = KvSettings::backgroundColour();
        imageData->backgroundColour[0] = static_cast<unsigned char>(colour.red());
        imageData->backgroundColour[1] = static_cast<unsigned char>(colour.green());
        imageData->backgroundColour[2] = static_cast<unsigned char>(colour.blue());
    }
}

void MyMainWindow::saveSettings() {
    KvSettings::write(KvSettings::kGeometry, saveGeometry());
    // Brush sizes are whole numbers: stored as one so the plug-ins read it too.
    KvSettings::write(KvSettings::kBrushSize, qRound(brushSizeSlider->value));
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
    const int first = w.previewButtonGroup->checkedId();
    const int second = w.preview2ButtonGroup->checkedId();
    return first == 3 || first == 4 || (w.viewCount == 2 && (second == 3 || second == 4)) || w.viewCount == 4;
}
}  // namespace

void MyMainWindow::doChangeBGColor() {
    const QColor colour = QColorDialog::getColor(Qt::gray, this);
    if (colour.isValid()) {
        imageData->backgroundColour[0] = static_cast<unsigned char>(colour.red());
        imageData->backgroundColour[1] = static_cast<unsigned char>(colour.green());
        imageData->backgroundColour[2] = static_cast<unsigned char>(colour.blue());
        imageData->setCheckerboard(false);
        KvSettings::write(KvSettings::kBgColor, colour);
        KvSettings::write(KvSettings::kUseCheckerboard, false);
        if (keepOrCutShown(*this)) {
            QRect whole = pictureRect();
            emit requestUpdate(whole);
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void MyMainWindow::resetBGColor() {
    imageData->setCheckerboard(true);
    KvSettings::write(KvSettings::kUseCheckerboard, true);
    if (keepOrCutShown(*this)) {
        QRect whole = pictureRect();
        emit requestUpdate(whole);
    }
}

void MyMainWindow::doSaveAlpha() {
    const QString proposed = desktopFolder() + QDir::separator() + "untitled.tiff";
    const QString path = QFileDialog::getSaveFileName(this, tr("Save TriMap/Mask"), proposed, tr(kTiffFilter));
    if (path.isEmpty()) return;
    // The stage goes into the file's own tag; the mask bytes are written as they are.
    const MaskFileStage stage = refineStage ? MaskFileStage::Mask : MaskFileStage::Trimap;
    if (!writeMaskTiff(path, *imageData->maskImage, stage).isEmpty())
        showUserMessage(tr("<h3>Failed to Save Trimap/Mask</h3><p>Please make sure that you have permission to write to the "
                    "folder."));
}

void MyMainWindow::doLoadAlpha() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Load TriMap/Mask"), desktopFolder(), tr(kTiffFilter));
    if (path.isEmpty()) return;
    if (!imageData->loadTrimap(path)) {
        showUserMessage(tr("<h3>TriMap/Mask Failed To Load</h3><p>Please make sure that the trimap or mask is for this "
                    "image."));
        return;
    }
    // The stage follows the file: its tag, or bit 1 of the first byte in files without one.
    const bool trimap = maskFileStage(path, *imageData->maskImage->constBits()) == MaskFileStage::Trimap;
    if (trimap) {
        if (refineStage) {
            magicBrushToggle->click();
            if (adjustGroupBox->isVisible()) adjustGroupBox->hide();
        }
        if (viewCount == 1 && previewButtonGroup->checkedId() != 1) trimapViewButton->click();
        refineStage = false;
    } else {
        if (!refineStage) {
            refineStage = true;
            magicBrushPanel->show();
            magicBrushToggle->click();
            setCompShift(static_cast<int>(maskStrengthSlider->value));
            if (adjustGroupBox->isHidden()) adjustGroupBox->show();
        }
        if (viewCount == 1 && previewButtonGroup->checkedId() == 1) maskViewButton->click();
    }
}
