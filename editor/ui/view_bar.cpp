// The view bar: the view buttons of the first and second view, the split
// buttons and the background-colour button with its menu.
#include <QBoxLayout>
#include <QButtonGroup>
#include <QMenu>
#include <QToolButton>

#include "ui/my_main_window.h"
#include "ui/widget_style.h"

namespace {
const QSize kViewButtonSize(60, 54);
const QSize kViewIconSize(38, 33);
const int kViewFontPx = 9;
const QSize kBarButtonSize(38, 36);

struct ViewButtonText {
    const char* text;
    const char* icon;
    const char* tooltip;
    const char* help;
};
const ViewButtonText kViewButtons[] = {
    {"Original", "views-original.png", "(1) Original image view.",
     "Displays the original image without any selections, fills, or masks"},
    {"Trimap", "views-trimap.png", "(2) Trimap image view.",
     "Displays the Green (keep), Red (cut), and Blue (compute) color selections."},
    {"Mask", "views-mask.png", "(3) Mask view.",
     "Displays the results of your mask after you have processed your selections."},
    {"Keep", "views-keep.png", "(4) View of the kept image elements.",
     "Displays the results of your keep selection after processing."},
    {"Cut", "views-cut.png", "(5) View of the removed image elements.",
     "Displays the results of your cut selection after processing."},
};

struct SplitButtonText {
    const char* icon;
    const char* tooltip;
    const char* key;
    const char* sheet;
};
const SplitButtonText kSplitButtons[] = {
    {"1-panel-view-inactive.png", "Switch from split screen preview \nback to one screen view.", "8",
     "split1Button.qss"},
    {"2-panel-view-inactive.png", "Split the preview to two side-by-side views.", "9", "split2Button.qss"},
    {"4-panel-view-inactive.png",
     "Split the preview into four differnt views: \n  - top-left, current view (before the split), \n  - "
     "top-right, Mask view,\n  - bottom-left, Original Image view,\n  - bottom-right, Keep view. \nOnly the "
     "top-left view can be switched.",
     "0", "split4Button.qss"},
};

const char* const kBgColourHelp = "Change the background color for the Keep view";
}  // namespace

QToolButton* MyMainWindow::makeViewButton(int id, bool secondRow) {
    const ViewButtonText& text = kViewButtons[id];
    auto* button = new QToolButton(this);
    button->setFont(pixelFont(kViewFontPx));
    button->setIconSize(kViewIconSize);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedSize(kViewButtonSize);
    button->setStyleSheet(KvLook::kViewButtonPlain);
    button->setText(tr(text.text));
    button->setIcon(QIcon(QString(":/resources/images/") + text.icon));
    button->setToolTip(tr(text.tooltip));
    button->setWhatsThis(tr(text.help));
    fitCaption(button);
    button->setShortcut(QKeySequence(QString(secondRow ? "Ctrl+Shift+%1" : "Ctrl+%1").arg(id + 1)));
    button->installEventFilter(this);
    return button;
}

void MyMainWindow::setupViewButtons() {
    QToolButton** const members[] = {&originalViewButton, &trimapViewButton, &maskViewButton, &keepViewButton,
                                     &cutViewButton};
    previewButtonGroup = new QButtonGroup(this);
    previewButtonGroup->setExclusive(true);
    for (int id = 0; id < 5; ++id) {
        *members[id] = makeViewButton(id, false);
        previewButtonGroup->addButton(*members[id], id);
    }
    previewId = 1;
    trimapViewButton->setChecked(true);
    trimapViewButton->setStyleSheet(KvLook::kViewButtonSelected);
}

void MyMainWindow::setupPreview2Buttons() {
    QToolButton** const members[] = {&originalView2Button, &trimapView2Button, &maskView2Button, &keepView2Button,
                                     &cutView2Button};
    preview2Layout = new QHBoxLayout;
    preview2Layout->setSpacing(0);
    preview2Layout->setAlignment(Qt::AlignLeft);
    for (int id = 0; id < 5; ++id) {
        *members[id] = makeViewButton(id, true);
        preview2Layout->addWidget(*members[id]);
    }
    preview2ButtonGroup = new QButtonGroup(this);
    preview2ButtonGroup->setExclusive(true);
    for (int id = 0; id < 5; ++id) preview2ButtonGroup->addButton(*members[id], id);
    // Highlighted, not checked: the row shows which mode the second view
    // gets when the preview is split.
    maskView2Button->setStyleSheet(KvLook::kViewButtonSelected);
    preview2Id = 2;
    for (QToolButton** member : members) (*member)->hide();
}

void MyMainWindow::setupSplitButtons() {
    QToolButton** const members[] = {&split1Button, &split2Button, &split4Button};
    splitButtonGroup = new QButtonGroup(this);
    splitButtonGroup->setExclusive(true);
    for (int id = 0; id < 3; ++id) {
        const SplitButtonText& text = kSplitButtons[id];
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFixedSize(kBarButtonSize);
        button->setIconSize(kBarButtonSize);
        button->setIcon(QIcon(QString(":/resources/images/") + text.icon));
        button->setToolTip(tr(text.tooltip));
        button->setWhatsThis(QString());
        button->setShortcut(QKeySequence(text.key));
        button->setStyleSheet(readStyleSheet(text.sheet));
        button->installEventFilter(this);
        *members[id] = button;
        splitButtonGroup->addButton(button, id);
    }
    split1Button->setChecked(true);
}

void MyMainWindow::setupBgColorButton() {
    bgColorMenu = new QMenu(this);
    checkerBgAct = new QAction(tr("Use Checker background"), this);
    connect(checkerBgAct, &QAction::triggered, this, &MyMainWindow::resetBGColor);
    chooseBgColorAct = new QAction(tr("Choose Background Color..."), this);
    connect(chooseBgColorAct, &QAction::triggered, this, &MyMainWindow::doChangeBGColor);
    bgColorMenu->addAction(checkerBgAct);
    bgColorMenu->addAction(chooseBgColorAct);

    bgColorButton = new QToolButton(this);
    bgColorButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bgColorButton->setCheckable(false);
    bgColorButton->setFixedSize(kBarButtonSize);
    bgColorButton->setIconSize(kBarButtonSize);
    bgColorButton->setIcon(QIcon(":/resources/images/button-background-color.png"));
    bgColorButton->setToolTip(tr(kBgColourHelp));
    bgColorButton->setWhatsThis(tr(kBgColourHelp));
    bgColorButton->setShortcut(QKeySequence("B"));
    bgColorButton->setPopupMode(QToolButton::InstantPopup);
    bgColorButton->setMenu(bgColorMenu);
    bgColorButton->setStyleSheet(readStyleSheet("bgclrButton.qss"));
    bgColorButton->installEventFilter(this);
    bgColorButton->hide();
}
