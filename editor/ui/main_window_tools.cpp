// Tool choice and marking: the window keeps the tool state, pushes it into
// every view and forwards the views' strokes, fills and picks to the model.
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

#include "binding/kv_im_proc.h"
#include "model/kv_image_data.h"
#include "support/kv_settings.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/my_main_window.h"
#include "ui/view_bar.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/kv_slider.h"
#include "views/nav_view.h"

namespace {
// Turns tool clicks into state that the window keeps and copies into the open views, and passes
// picks, selections and resets on to the image model. A click goes through toolButtonClicked,
// which records currentTool_ and calls a setter for the kind of tool; restoreTool pushes the same
// state again without a click. Marks are 1 for keep, 0 for cut and 2 for compute, and the dual
// colour brush uses 3. Pick modes are 1 for picking the foreground, 2 for the background and 0 for
// painting. Loops stop at viewCount_, because the view slots beyond it may be null.
const char* const kImages = ":/resources/images/";

// File names below kImages for a button's two states. A null active name means that setToolIcon
// leaves the button's picture alone.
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

// Drops the half: sizes 9 and 10 both give a radius of 4, and size 1 gives 0. setBrushSize rounds
// the same way for whole sizes, so choosing a tool again does not change the radius.
int MyMainWindow::brushRadius() const { return static_cast<int>((brushGroupBox->brushSize() - 1) * 0.5); }

// Starts from the application's default font, so a font set on the label earlier is replaced, not
// just made italic.
void MyMainWindow::showHint(const QString& text) {
    QFont font;
    font.setItalic(true);
    messageLabel_->setFont(font);
    messageLabel_->setText(text);
}

void MyMainWindow::updateViewCursors() {
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->updateCursor(toolKind_);
}

// Sets the complete brush state, in the window and in the views. The window's copy of the pick
// mode is what restoreTool later reads back.
void MyMainWindow::setBrushTool(KvTool kind, int pick, int mark, int radius) {
    toolKind_ = kind;
    pickMode_ = pick;
    markValue_ = mark;
    for (int i = 0; i < viewCount_; ++i) {
        KvImage* view = views_[i]->paintView;
        view->tool = kind;
        view->subMode = pick;
        view->brushValue = mark;
        view->updateCursor(kind);
        view->setBrushRadius(radius);
    }
}

// A fill has no radius or pick mode, so pickMode_, markValue_ and the views' subMode keep their
// earlier values.
void MyMainWindow::setFillTool(int mark) {
    toolKind_ = KvTool::Fill;
    for (int i = 0; i < viewCount_; ++i) {
        KvImage* view = views_[i]->paintView;
        view->tool = toolKind_;
        view->brushValue = mark;
        view->updateCursor(toolKind_);
    }
}

// Leaves the cursors as they were; callers follow it with updateViewCursors.
void MyMainWindow::setToolKind(KvTool kind) {
    toolKind_ = kind;
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->tool = kind;
}

// Changes only the kind of tool and the mark. currentTool_, the button icons and the brush radius
// stay, so the caller has to bring the buttons into line, as fillAllButtonClicked does.
void MyMainWindow::selectMarkBrush(int mark) {
    toolKind_ = KvTool::Brush;
    for (int i = 0; i < viewCount_; ++i) {
        KvImage* view = views_[i]->paintView;
        view->tool = toolKind_;
        view->brushValue = mark;
        view->updateCursor(toolKind_);
    }
}

void MyMainWindow::setToolIcon(int id, bool active) {
    // The range check comes first because it guards the table lookup after it; 10 is the table's
    // last place.
    if (id < 0 || id > 10 || !kToolIcons[id].active) return;
    toolButtonGroup_->button(id)->setIcon(picture(active ? kToolIcons[id].active : kToolIcons[id].inactive));
}

void MyMainWindow::toolButtonClicked(int id) {
    // The old tool's icon has to be reset while currentTool_ still names it. Clicking the current
    // tool again sets its icon to inactive and then back to active.
    setToolIcon(int(currentTool_), false);
    currentTool_ = static_cast<KvToolButton>(id);
    setToolIcon(id, true);
    switch (currentTool_) {
    case KvToolButton::DualColourBrush: hairBrushClicked(); break;
    case KvToolButton::ForegroundRangeBrush: fgColorBrushClicked(); break;
    case KvToolButton::BackgroundRangeBrush: bgColorBrushClicked(); break;
    default: applyPlainTool(id); break;
    }
}

// Tools 0 to 7: the brushes, fills, marquee and hand, the same whether
// chosen or restored.
void MyMainWindow::applyPlainTool(int id) {
    const int radius = brushRadius();
    switch (static_cast<KvToolButton>(id)) {
    case KvToolButton::KeepBrush:
        setBrushTool(KvTool::Brush, 0, 1, radius);
        showHint(tr("Brush over the area that you want to keep. "));
        break;
    case KvToolButton::CutBrush:
        setBrushTool(KvTool::Brush, 0, 0, radius);
        showHint(tr("Brush over the area that you want to cut. "));
        break;
    case KvToolButton::ComputeBrush:
        setBrushTool(KvTool::Brush, 0, 2, radius);
        showHint(tr("Brush over the area that you want to compute. "));
        break;
    case KvToolButton::KeepFill:
        setFillTool(1);
        showHint(tr("Fill over the area that you want to keep. "));
        break;
    case KvToolButton::CutFill:
        setFillTool(0);
        showHint(tr("Fill over the area that you want to cut. "));
        break;
    case KvToolButton::ComputeFill:
        setFillTool(2);
        showHint(tr("Fill over the area that you want to compute. "));
        break;
    case KvToolButton::Marquee:
        setToolKind(KvTool::Marquee);
        updateViewCursors();
        showHint(tr("Make a selection of a rectangle area. "));
        break;
    case KvToolButton::Hand:
        setToolKind(KvTool::Hand);
        updateViewCursors();
        showHint(tr("Pan image by moving the mouse while hold down the left button. "));
        break;
    default: break;
    }
}

// Starts with picking the foreground, whatever pick mode was in force before; restoreTool is the
// way back that keeps the mode.
void MyMainWindow::hairBrushClicked() {
    setBrushTool(KvTool::DualColour, 1, 3, brushRadius());
    showHint(tr(kPickForeground));
}

void MyMainWindow::fgColorBrushClicked() {
    setBrushTool(KvTool::ForegroundRange, 1, 2, brushRadius());
    // The model holds one colour range, so it is loaded from the panel whenever a range brush is
    // chosen.
    imageData_->colourRange = static_cast<int>(brushGroupBox->colourRange());
    showHint(tr(kPickForeground));
}

void MyMainWindow::bgColorBrushClicked() {
    setBrushTool(KvTool::BackgroundRange, 2, 2, brushRadius());
    imageData_->colourRange = static_cast<int>(brushGroupBox->colourRange());
    showHint(tr(kPickBackground));
}

// Unlike a click, this keeps pickMode_, so a colour brush goes on where it was: the dual colour
// brush in mode 0 returns ready to paint and does not ask for a foreground colour again.
void MyMainWindow::restoreTool() {
    const int radius = brushRadius();
    switch (currentTool_) {
    case KvToolButton::DualColourBrush:
        setBrushTool(KvTool::DualColour, pickMode_, 3, radius);
        showHint(tr(pickMode_ == 1 ? kPickForeground : pickMode_ == 2 ? kPickBackground : kDualPaint));
        break;
    case KvToolButton::ForegroundRangeBrush:
        setBrushTool(KvTool::ForegroundRange, pickMode_, 2, radius);
        if (pickMode_ == 1) showHint(tr(kPickForeground));
        else if (pickMode_ == 0) showHint(tr(kForegroundPaint));
        break;
    case KvToolButton::BackgroundRangeBrush:
        setBrushTool(KvTool::BackgroundRange, pickMode_, 2, radius);
        if (pickMode_ == 2) showHint(tr(kPickBackground));
        else if (pickMode_ == 0) showHint(tr(kBackgroundPaint));
        break;
    default: applyPlainTool(int(currentTool_)); break;
    }
}

// Modes 1 and 2 have the same hint for every tool; in mode 0 the hint depends on which colour
// brush is current, and other tools leave the old text standing.
void MyMainWindow::doBrushModeChange(int pick, int) {
    pickMode_ = pick;
    for (int i = 0; i < viewCount_; ++i) {
        views_[i]->paintView->subMode = pick;
        views_[i]->paintView->updateCursor(toolKind_);
    }
    if (pick == 1) showHint(tr(kPickForeground));
    else if (pick == 2) showHint(tr(kPickBackground));
    else if (pick == 0 && currentTool_ == KvToolButton::DualColourBrush) showHint(tr(kDualPaint));
    else if (pick == 0 && currentTool_ == KvToolButton::ForegroundRangeBrush) showHint(tr(kForegroundPaint));
    else if (pick == 0 && currentTool_ == KvToolButton::BackgroundRangeBrush) showHint(tr(kBackgroundPaint));
}

// The point is in source image pixels and has to lie inside the picture. The colour goes to the
// swatch and fgColorPicked for the dual colour brush, or becomes the anchor of the foreground
// range brush; with other tools the pick is ignored.
void MyMainWindow::setFgColorPicked(const QPoint& p) {
    const QRgb colour = imageData_->sourceImage->pixel(p);
    if (currentTool_ == KvToolButton::DualColourBrush) {
        brushGroupBox->setForegroundSwatch(colour);
        emit fgColorPicked(colour);
    } else if (currentTool_ == KvToolButton::ForegroundRangeBrush) {
        emit anchorColorPicked(colour);
    }
}

void MyMainWindow::setBgColorPicked(const QPoint& p) {
    const QRgb colour = imageData_->sourceImage->pixel(p);
    if (currentTool_ == KvToolButton::DualColourBrush) {
        brushGroupBox->setBackgroundSwatch(colour);
        emit bgColorPicked(colour);
    } else if (currentTool_ == KvToolButton::BackgroundRangeBrush) {
        emit anchorColorPicked(colour);
    }
}

void MyMainWindow::setBrushSize(int size) {
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->setBrushRadius((size - 1) / 2);
}

void MyMainWindow::changeBrushSize(int size) { setBrushSize(size); }

void MyMainWindow::setColorRange(int value) { imageData_->colourRange = value; }

// currentTool_ and pickMode_ are left alone, so restoreTool can bring back the tool that was in
// use before the pick.
void MyMainWindow::doColorPick() {
    setToolKind(KvTool::ColourPick);
    updateViewCursors();
}

// A cleared selection selects the whole picture, and shows so.
void MyMainWindow::doSelection(const QRect& rect) {
    if (!marqueeButton_->isChecked()) return;
    // The model's answer, not the requested rectangle, is what the navigator and the views show,
    // so all of them agree on the area in force.
    const QRect shown = imageData_->setRoi(rect);
    navView_->setRoi(shown);
    for (int i = 0; i < viewCount_; ++i) {
        views_[i]->paintView->selection = shown;
        views_[i]->paintView->update();
    }
}

void MyMainWindow::onAlphaLineDrawn() {
    // Restarts the count that refreshViews uses to pass from view to view. With two views and a
    // leftover count of 1, it would reach 2 after the first view and never render the second.
    renderedViews_ = 0;
    if (viewCount_ == 1 && viewModes_[0] == KvDisplayMode::Original && !KvSettings::brushOnOriginal())
        viewBarFrame->chooseView(ViewBar::kTrimapButton);
}

// Unlike a stroke, a fill switches away from the original whatever the number of views and the
// brush-on-original setting.
void MyMainWindow::onAlphaFloodDrawn() {
    if (viewModes_[0] == KvDisplayMode::Original) viewBarFrame->chooseView(ViewBar::kTrimapButton);
}

void MyMainWindow::undoToolButtonClicked() { emit requestUndoRedo(KvImageData::kHistoryUndo); }

void MyMainWindow::redoToolButtonClicked() { emit requestUndoRedo(KvImageData::kHistoryRedo); }

// Bit 0 stands for undo and bit 1 for redo: 1 enables only undo, 2 only redo, and 3 both.
void MyMainWindow::setEnableUndoReDo(int status) {
    undoRedoStatus_ = status;
    undoButton_->setEnabled(status & 1);
    redoButton_->setEnabled(status & 2);
}

// The id is a place in kFills, not a mask value. Besides filling the mask, this returns the window
// to the trimap stage: the compute result is marked as gone, automatic compute is switched off,
// and the refining controls are hidden.
void MyMainWindow::fillAllButtonClicked(int id) {
    static const struct {
        int value;
        const char* hint;
    } kFills[] = {
        {1, "Reset the trimap to KEEP. "}, {0, "Reset the trimap to CUT. "}, {2, "Reset the trimap to Unknown. "}};
    if (id < 0 || id > 2) return;
    showHint(tr(kFills[id].hint));
    brushGroupBox->checkComputeBrush();
    selectMarkBrush(2);
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->autoCompute = 0;
    // With this cleared, leaving quick mode stops early in setQuickMode and does not go back to
    // the refine stage.
    if (KvImProc* proc = kvImProc()) proc->computed = 0;
    refineStage_ = false;
    if (adjustGroupBox->isVisible()) adjustGroupBox->hide();
    brushGroupBox->hideMagicBrush();
    // The mask has to be filled before the update is requested, so that the render reads the new
    // values.
    imageData_->setAlpha(kFills[id].value);
    emit requestUpdate(pictureRect());
}

void MyMainWindow::resetToKeep() { fillAllButtonClicked(0); }
void MyMainWindow::resetAllButtonClicked() { fillAllButtonClicked(0); }
void MyMainWindow::resetToCut() { fillAllButtonClicked(1); }
void MyMainWindow::resetToCompute() { fillAllButtonClicked(2); }
void MyMainWindow::onResetButtonClicked() { fillAllButtonClicked(2); }

void MyMainWindow::onAutoComputeChanged(bool on) { setAutoComp(on); }

void MyMainWindow::setAutoComp(bool on) {
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->autoCompute = on;
}

void MyMainWindow::setStickyMode(bool on) {
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->sticky = on;
}

// The first entry, index 0, is quick mode; any other index leaves it.
void MyMainWindow::onCurrentModeChanged(int index) { setQuickMode(index == 0); }

void MyMainWindow::onQuickModeToolButtonClicked(int id) {
    static const struct {
        int value;
        const char* hint;
    } kQuick[] = {{1, "Brush over the area that you want to keep. "},
                  {0, "Brush over the area that you want to cut. "},
                  {2, "Brush over brush stroke to erase the brush stroke. "}};
    if (id < 0 || id > 2) return;
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->setQuickBrushValue(kQuick[id].value);
    showHint(tr(kQuick[id].hint));
}

// Switching on only sets flags. Switching off after a finished compute also enters the refine
// stage and renders the picture again with shifted levels.
void MyMainWindow::setQuickMode(bool on) {
    quickMode_ = on;
    imageData_->setQuickMode(on);
    for (int i = 0; i < viewCount_; ++i) views_[i]->paintView->setQuickBrush(on);
    KvImProc* proc = kvImProc();
    if (on || !proc || !proc->computed) return;
    refineStage_ = true;
    const int shift = qBound(0, static_cast<int>(adjustGroupBox->maskStrength()), 100);
    // Both levels move down by the mask strength and stop at 0: with a shift of 20, levels of 200
    // and 10 become 180 and 0.
    imageData_->setLevels(qMax(0, proc->levelHi - shift), qMax(0, proc->levelLo - shift));
    emit requestUpdate(pictureRect());
}
