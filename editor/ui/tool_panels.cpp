// The fill group, the tool row above the panel column, COMPUTE MASK and the
// adjustment panel.
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/click_on_key.h"
#include "ui/fill_panel.h"
#include "ui/my_main_window.h"
#include "ui/widget_style.h"
#include "views/kv_slider.h"

namespace {
const QSize kRowButtonSize(22, 22);
const QSize kRowIconSize(17, 17);
const QSize kZoomToggleSize(28, 25);
const QSize kZoomMenuSize(63, 25);
const QSize kComputeSize(200, 40);
const int kComputeFontPx = 13;
const int kCaptionFontPx = 11;
const int kPanelWidth = 200;
const char* const kSliderFormat = "%3.0f";

const char* const kMarqueeHelp =
    "The Selection tool allows you to select a region of interest to isoloate your work area to the selected area "
    "only. This can speed up the refinement process.";
const char* const kHandHelp =
    "The Hand tool allows you to pan the preview image. You can also pan the preview image by holding down the "
    "spacebar key and moving your mouse, or by using the preview navigator.";

// Makes a fixed-size button that shows only its icon. It is a child of parent but enters no layout
// here, and filter sees its events before the button does.
QToolButton* makeRowButton(QWidget* parent, QObject* filter, const QString& tip, const QString& key,
                           const QString& sheet) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(kRowButtonSize);
    button->setIconSize(kRowIconSize);
    button->setToolTip(tip);
    // An empty key leaves the button without a shortcut. The callers pass the key text through
    // tr(), so a translation has to stay readable to QKeySequence.
    if (!key.isEmpty()) button->setShortcut(QKeySequence(key));
    button->setStyleSheet(sheet);
    button->installEventFilter(filter);
    return button;
}
}  // namespace

void MyMainWindow::setupBrushPanel() {
    brushGroupBox = new BrushPanel(this, this);
    connect(brushGroupBox, &BrushPanel::magicBrushToggled, this, &MyMainWindow::onAutoComputeChanged);
}

void MyMainWindow::setupFillPanel() { fillGroupBox = new FillPanel(this, this); }

// Both buttons are children of the window and have it as event filter. Auto raise draws their
// frame only while the mouse is over them.
void MyMainWindow::setupUndoRedo() {
    undoButton_ = makeRowButton(this, this, tr("(Ctrl-Z) Undo"), tr("Ctrl+Z"), readStyleSheet("undoButton.qss"));
    undoButton_->setAutoRaise(true);
    redoButton_ =
        makeRowButton(this, this, tr("(Ctrl-Shift-Z) Redo"), tr("Ctrl+Shift+Z"), readStyleSheet("redoButton.qss"));
    redoButton_->setAutoRaise(true);
}

// Both are checkable, since each stands for a tool that stays chosen. They are not put into a
// button group here, so this method does not make them exclude each other.
void MyMainWindow::setupSelectionTools() {
    marqueeButton_ =
        makeRowButton(this, this, tr("(M) Select an area of interest"), tr("M"), readStyleSheet("marqueeButton.qss"));
    marqueeButton_->setCheckable(true);
    marqueeButton_->setWhatsThis(tr(kMarqueeHelp));
    handButton_ = makeRowButton(this, this, tr("(H) Pan the image"), tr("H"), readStyleSheet("handButton.qss"));
    handButton_->setCheckable(true);
    handButton_->setWhatsThis(tr(kHandHelp));
}

// Builds the menu from a table, then the two buttons, and last the row that holds them. zoomText_
// has to hold its caption before the call, as it is read here.
void MyMainWindow::setupZoomTools() {
    zoomMenu_ = new QMenu(this);
    // member is the address of the window's own pointer to the action, which the loop fills in so
    // that the action can be reached later. key is null for an entry without a shortcut.
    struct ZoomEntry {
        QAction** member;
        const char* text;
        const char* key;
        void (MyMainWindow::*slot)();
    };
    const ZoomEntry entries[] = {{&zoom400Act, "400%", nullptr, &MyMainWindow::zoom400},
                                 {&zoom300Act, "300%", nullptr, &MyMainWindow::zoom300},
                                 {&zoom200Act, "200%", nullptr, &MyMainWindow::zoom200},
                                 {&zoom100Act, "100%", "Ctrl+Alt+0", &MyMainWindow::zoom100},
                                 {&zoomFitAct, "Fit", "Ctrl+0", &MyMainWindow::zoomFit},
                                 {&zoom50Act, "50%", nullptr, &MyMainWindow::zoom50}};
    // The menu shows the entries in table order, so Fit stands between 100% and 50%.
    for (const ZoomEntry& entry : entries) {
        auto* action = new QAction(tr(entry.text), this);
        if (entry.key) action->setShortcut(QKeySequence(entry.key));
        connect(action, &QAction::triggered, this, entry.slot);
        // QMenu::addAction does not take ownership; the window, given as parent above, deletes the
        // action.
        zoomMenu_->addAction(action);
        *entry.member = action;
    }

    // The zoom buttons and their row start without a parent. They get one when zoomLayout is put
    // into a widget's layout.
    zoomToggleButton = new QToolButton;
    zoomToggleButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    zoomToggleButton->setFixedSize(kZoomToggleSize);
    zoomToggleButton->setAutoRaise(true);
    zoomToggleButton->setToolTip(tr("Toggle Zoom In/Out"));
    zoomToggleButton->setStyleSheet(readStyleSheet("zoomToggleButton.qss"));
    zoomToggleButton->installEventFilter(this);
    // Connected to pressed, so the zoom changes as the button goes down and not on release.
    connect(zoomToggleButton, &QToolButton::pressed, this, &MyMainWindow::toggleZoom);

    zoomMenuButton_ = new QToolButton;
    zoomMenuButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    zoomMenuButton_->setFixedSize(kZoomMenuSize);
    zoomMenuButton_->setAutoRaise(true);
    zoomMenuButton_->setToolTip(tr("Zoom Options"));
    // InstantPopup opens the menu on the press itself, without a delay.
    zoomMenuButton_->setPopupMode(QToolButton::InstantPopup);
    zoomMenuButton_->setMenu(zoomMenu_);
    zoomMenuButton_->setText(zoomText_);
    zoomMenuButton_->setStyleSheet(readStyleSheet("zoomMenuButton.qss"));
    zoomMenuButton_->installEventFilter(this);

    zoomLayout = new QHBoxLayout;
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(0);
    zoomLayout->addWidget(zoomToggleButton);
    zoomLayout->addWidget(zoomMenuButton_);
}

void MyMainWindow::setupAdjustPanel() {
    computeButton_ = new QToolButton(this);
    computeButton_->setFont(pixelFont(kComputeFontPx, true));
    computeButton_->setText(tr("COMPUTE MASK"));
    computeButton_->setToolTip(tr("(Enter) Compute Mask for the whole image based on current trimap"));
    // Qt calls the Enter key of the main keyboard Return, hence the different names in the tooltip
    // and the sequence.
    clickOnKey(computeButton_, QKeySequence(tr("Return")));
    computeButton_->setFixedSize(kComputeSize);
    computeButton_->setStyleSheet(readStyleSheet("computeButton.qss"));
    computeButton_->installEventFilter(this);

    adjustGroupBox = new AdjustPanel(this, this);
}
