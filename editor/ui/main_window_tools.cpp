// Tool choice and marking: the window keeps the tool state, pushes it into
// every view and forwards the views' strokes, fills and picks to the model.
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

#include "app/kv_im_proc.h"
#include "app/kv_settings.h"
#include "model/kv_image_data.h"
#include "ui/my_main_window.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"
#include "views/nav_view.h"

namespace {
const char* const kImages = ":/resources/images/";

struct ToolIcons {
    const char* active;
    const char* inactive;
};
// By tool id; ids 6 and 7 keep their pictures.
const ToolIcons kToolIcons[] = {
    {"brush-primary-keep-active.png", "brush-primary-keep-inactive.png"},
    {"brush-primary-cut-active.png", "brush-primary-cut-inactive.png"},
    {"brush-primary-compute-active.png", "brush-primary-compute-inactive.png"},
    {"fill-keep-active.png", "fill-keep-inactive.png"},
    {"fill-cut-active.png", "fill-cut-inactive.png"},
    {"fill-compute-active.png", "fill-compute-inactive.png"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"button-transparent-brush-active.png", "button-transparent-brush-inactive.png"},
    {"button-color-brush-keep-active.png", "button-color-brush-keep.png"},
    {"button-color-brush-cut-active.png", "button-color-brush-cut.png"},
};

const char* const kPickForeground = "Pick a foreground color";
const char* const kPickBackground = "Pick a background color";
const char* const kDualPaint = "Brush out the object with specfied Foreground/Background color.";
const char* const kForegroundPaint = "Brush out the foreground within specified color range.";
const char* const kBackgroundPaint = "Brush out the background within specified color range.";

QIcon picture(const char* name) { return QIcon(QString(kImages) + name); }
}  // namespace

int MyMainWindow::brushRadius() const { return static_cast<int>((brushSizeSlider->value - 1) * 0.5); }

void MyMainWindow::showHint(const QString& text) {
    QFont font;
    font.setItalic(true);
    messageLabel->setFont(font);
    messageLabel->setText(text);
}

void MyMainWindow::updateViewCursors() {
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->updateCursor(toolKind);
}

void MyMainWindow::setBrushTool(int kind, int pick, int mark, int radius) {
    toolKind = kind;
    pickMode = pick;
    markValue = mark;
    for (int i = 0; i < viewCount; ++i) {
        KvImage* view = views[i]->paintView;
        view->tool = kind;
        view->subMode = pick;
        view->brushValue = mark;
        view->updateCursor(kind);
        view->setBrushRadius(radius);
    }
}

void MyMainWindow::setFillTool(int mark) {
    toolKind = KvImage::kToolFill;
    for (int i = 0; i < viewCount; ++i) {
        KvImage* view = views[i]->paintView;
        view->tool = toolKind;
        view->brushValue = mark;
        view->updateCursor(toolKind);
    }
}

void MyMainWindow::setToolKind(int kind) {
    toolKind = kind;
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->tool = kind;
}

void MyMainWindow::selectMarkBrush(int mark) {
    toolKind = KvImage::kToolBrush;
    for (int i = 0; i < viewCount; ++i) {
        KvImage* view = views[i]->paintView;
        view->tool = toolKind;
        view->brushValue = mark;
        view->updateCursor(toolKind);
    }
}

void MyMainWindow::setToolIcon(int id, bool active) {
    if (id < 0 || id > 10 || !kToolIcons[id].active) return;
    toolButtonGroup->button(id)->setIcon(picture(active ? kToolIcons[id].active : kToolIcons[id].inactive));
}

void MyMainWindow::toolButtonClicked(int id) {
    setToolIcon(currentTool, false);
    currentTool = id;
    setToolIcon(id, true);
    switch (id) {
    case 8: hairBrushClicked(); break;
    case 9: fgColorBrushClicked(); break;
    case 10: bgColorBrushClicked(); break;
    default: applyPlainTool(id); break;
    }
}

// Tools 0 to 7: the brushes, fills, marquee and hand, the same whether
// chosen or restored.
void MyMainWindow::applyPlainTool(int id) {
    const int radius = brushRadius();
    switch (id) {
    case 0: setBrushTool(KvImage::kToolBrush, 0, 1, radius); showHint(tr("Brush over the area that you want to keep. ")); break;
    case 1: setBrushTool(KvImage::kToolBrush, 0, 0, radius); showHint(tr("Brush over the area that you want to cut. ")); break;
    case 2: setBrushTool(KvImage::kToolBrush, 0, 2, radius); showHint(tr("Brush over the area that you want to compute. ")); break;
    case 3: setFillTool(1); showHint(tr("Fill over the area that you want to keep. ")); break;
    case 4: setFillTool(0); showHint(tr("Fill over the area that you want to cut. ")); break;
    case 5: setFillTool(2); showHint(tr("Fill over the area that you want to compute. ")); break;
    case 6:
        setToolKind(KvImage::kToolMarquee);
        updateViewCursors();
        showHint(tr("Make a selection of a rectangle area. "));
        break;
    case 7:
        setToolKind(KvImage::kToolHand);
        updateViewCursors();
        showHint(tr("Pan image by moving the mouse while hold down the left button. "));
        break;
    default: break;
    }
}

void MyMainWindow::hairBrushClicked() {
    setBrushTool(KvImage::kToolDualColour, 1, 3, brushRadius());
    showHint(tr(kPickForeground));
}

void MyMainWindow::fgColorBrushClicked() {
    setBrushTool(KvImage::kToolForegroundRange, 1, 2, brushRadius());
    imageData->colourRange = static_cast<int>(colorRangeSlider->value);
    showHint(tr(kPickForeground));
}

void MyMainWindow::bgColorBrushClicked() {
    setBrushTool(KvImage::kToolBackgroundRange, 2, 2, brushRadius());
    imageData->colourRange = static_cast<int>(colorRangeSlider->value);
    showHint(tr(kPickBackground));
}

void MyMainWindow::restoreTool() {
    const int radius = brushRadius();
    switch (currentTool) {
    case 8:
        setBrushTool(KvImage::kToolDualColour, pickMode, 3, radius);
        showHint(tr(pickMode == 1 ? kPickForeground : pickMode == 2 ? kPickBackground : kDualPaint));
        break;
    case 9:
        setBrushTool(KvImage::kToolForegroundRange, pickMode, 2, radius);
        if (pickMode == 1) showHint(tr(kPickForeground));
        else if (pickMode == 0) showHint(tr(kForegroundPaint));
        break;
    case 10:
        setBrushTool(KvImage::kToolBackgroundRange, pickMode, 2, radius);
        if (pickMode == 2) showHint(tr(kPickBackground));
        else if (pickMode == 0) showHint(tr(kBackgroundPaint));
        break;
    default: applyPlainTool(currentTool); break;
    }
}

void MyMainWindow::onBrushToolChanged(int tab) {
    struct TabIcons {
        const char* primary;
        const char* colour;
        const char* transparency;
        QToolButton* MyMainWindow::*tool;
    };
    static const TabIcons kTabs[] = {
        {"button-primary-brush-pressed.png", "button-color-brush.png", "button-transparency-brush.png",
         &MyMainWindow::computeBrushButton},
        {"button-primary-brush.png", "button-color-brush-pressed.png", "button-transparency-brush.png",
         &MyMainWindow::fgColorBrushButton},
        {"button-primary-brush.png", "button-color-brush.png", "button-transparency-brush-pressed.png",
         &MyMainWindow::dualColorBrushButton},
    };
    if (tab < 0 || tab > 2) return;
    primaryTabButton->setIcon(picture(kTabs[tab].primary));
    colorRangeTabButton->setIcon(picture(kTabs[tab].colour));
    transparencyTabButton->setIcon(picture(kTabs[tab].transparency));
    (this->*kTabs[tab].tool)->click();
}

void MyMainWindow::doBrushModeChange(int pick, int) {
    pickMode = pick;
    for (int i = 0; i < viewCount; ++i) {
        views[i]->paintView->subMode = pick;
        views[i]->paintView->updateCursor(toolKind);
    }
    if (pick == 1) showHint(tr(kPickForeground));
    else if (pick == 2) showHint(tr(kPickBackground));
    else if (pick == 0 && currentTool == 8) showHint(tr(kDualPaint));
    else if (pick == 0 && currentTool == 9) showHint(tr(kForegroundPaint));
    else if (pick == 0 && currentTool == 10) showHint(tr(kBackgroundPaint));
}

void MyMainWindow::setFgColorPicked(QPoint& p) {
    QRgb colour = imageData->sourceImage->pixel(p);
    if (currentTool == 8) {
        fgColorPixmap.fill(QColor(colour));
        fgColorLabel->setPixmap(fgColorPixmap);
        emit fgColorPicked(colour);
    } else if (currentTool == 9) {
        emit anchorColorPicked(colour);
    }
}

void MyMainWindow::setBgColorPicked(QPoint& p) {
    QRgb colour = imageData->sourceImage->pixel(p);
    if (currentTool == 8) {
        bgColorPixmap.fill(QColor(colour));
        bgColorLabel->setPixmap(bgColorPixmap);
        emit bgColorPicked(colour);
    } else if (currentTool == 10) {
        emit anchorColorPicked(colour);
    }
}

void MyMainWindow::setBrushSize(int size) {
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->setBrushRadius((size - 1) / 2);
}

void MyMainWindow::changeBrushSize(int size) { setBrushSize(size); }

void MyMainWindow::setColorRange(int value) { imageData->colourRange = value; }

void MyMainWindow::doColorPick() {
    setToolKind(KvImage::kToolColourPick);
    updateViewCursors();
}

void MyMainWindow::doSelection(QRect& rect) {
    if (!marqueeButton->isChecked()) return;
    imageData->setRoi(rect);
    navView->setRoi(rect);
    for (int i = 0; i < viewCount; ++i) {
        views[i]->paintView->selection = rect;
        views[i]->paintView->update();
    }
}

void MyMainWindow::drawAlphaLine(QPoint& from, QPoint& to, int radius, int value, int tool) {
    renderedViews = 0;
    imageData->drawAlphaLine(from, to, radius, value, tool);
    if (viewCount == 1 && viewModes[0] == 0 && !KvSettings::brushOnOriginal())
        trimapViewButton->click();
}

void MyMainWindow::drawAlphaFlood(QPoint& seed, int value) {
    imageData->drawAlphaFlood(seed, value);
    if (viewModes[0] == 0) trimapViewButton->click();
}

void MyMainWindow::undoToolButtonClicked() { emit requestUndoRedo(2); }

void MyMainWindow::redoToolButtonClicked() { emit requestUndoRedo(3); }

void MyMainWindow::setEnableUndoReDo(int status) {
    undoRedoStatus = status;
    undoButton->setEnabled(status & 1);
    redoButton->setEnabled(status & 2);
}

void MyMainWindow::fillAllButtonClicked(int id) {
    static const struct {
        int value;
        const char* hint;
    } kFills[] = {{1, "Reset the trimap to KEEP. "}, {0, "Reset the trimap to CUT. "}, {2, "Reset the trimap to Unknown. "}};
    if (id < 0 || id > 2) return;
    showHint(tr(kFills[id].hint));
    computeBrushButton->setChecked(true);
    selectMarkBrush(2);
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->autoCompute = 0;
    if (KvImProc* proc = kvImProc()) proc->computed = 0;
    refineStage = false;
    if (adjustGroupBox->isVisible()) adjustGroupBox->hide();
    if (magicBrushPanel->isVisible()) {
        magicBrushToggle->click();
        magicBrushPanel->hide();
    }
    imageData->setAlpha(kFills[id].value);
    QRect whole = pictureRect();
    emit requestUpdate(whole);
}

void MyMainWindow::resetToKeep() { fillAllButtonClicked(0); }
void MyMainWindow::resetAllButtonClicked() { fillAllButtonClicked(0); }
void MyMainWindow::resetToCut() { fillAllButtonClicked(1); }
void MyMainWindow::resetToCompute() { fillAllButtonClicked(2); }
void MyMainWindow::onResetButtonClicked() { fillAllButtonClicked(2); }

void MyMainWindow::onAutoComputeChanged(bool on) {
    magicBrushToggle->setIcon(picture(on ? "toggle-active.png" : "toggle-inactive.png"));
    setAutoComp(on);
}

void MyMainWindow::setAutoComp(bool on) {
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->autoCompute = on;
}

void MyMainWindow::setStickyMode(bool on) {
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->sticky = on;
}

void MyMainWindow::onCurrentModeChanged(int index) { setQuickMode(index == 0); }

void MyMainWindow::onQuickModeToolButtonClicked(int id) {
    static const struct {
        int value;
        const char* hint;
    } kQuick[] = {{1, "Brush over the area that you want to keep. "},
                  {0, "Brush over the area that you want to cut. "},
                  {2, "Brush over brush stroke to erase the brush stroke. "}};
    if (id < 0 || id > 2) return;
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->setQuickBrushValue(kQuick[id].value);
    showHint(tr(kQuick[id].hint));
}

void MyMainWindow::setQuickMode(bool on) {
    quickMode = on;
    imageData->setQuickMode(on);
    for (int i = 0; i < viewCount; ++i) views[i]->paintView->setQuickBrush(on);
    KvImProc* proc = kvImProc();
    if (on || !proc || !proc->computed) return;
    refineStage = true;
    const int shift = qBound(0, static_cast<int>(maskStrengthSlider->value), 100);
    imageData->setLevels(qMax(0, proc->levelHi - shift), qMax(0, proc->levelLo - shift));
    QRect whole = pictureRect();
    emit requestUpdate(whole);
}
