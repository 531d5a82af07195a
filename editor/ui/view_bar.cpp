/*
 * Builds the bar's controls from tables indexed by button id and turns clicks on them into
 * signals. The constructor fills the button groups, lays out what they hold and connects the
 * groups last. A click on a view button moves its row's highlight, updates the background button
 * and then emits the id; a split click is passed on unchanged, and showSplit, called from outside,
 * adapts the bar. Ids must agree between the groups, the mode table and the text tables.
 */
#include "ui/view_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

#include "ui/widget_style.h"

namespace {
const QSize kViewButtonSize(60, 54);
const QSize kViewIconSize(38, 33);
const int kViewFontPx = 9;
const QSize kBarButtonSize(38, 36);
const int kViewBarMinimumWidth = 912;

// Render mode of each view button id.
const KvDisplayMode kModeOfButton[] = {KvDisplayMode::Original, KvDisplayMode::Trimap, KvDisplayMode::Mask,
                                       KvDisplayMode::Keep, KvDisplayMode::Cut};

// Keep and Cut show the background button.
bool showsBackground(KvDisplayMode mode) { return mode == KvDisplayMode::Keep || mode == KvDisplayMode::Cut; }

// The view button id of each mode; none for a mode without a button.
int buttonOfMode(KvDisplayMode mode) {
    // Searches the table that modeOfButton reads, so the two directions cannot disagree: Mask is
    // found at index 2. No group has a button with id -1.
    for (int id = 0; id < ViewBar::kViewButtons; ++id)
        if (kModeOfButton[id] == mode) return id;
    return -1;
}

// The bar's texts keep the window's translation context.
QString windowText(const char* text) { return QCoreApplication::translate("MyMainWindow", text); }

// Swaps the style sheet and leaves the checked state to the group. An id without a button is
// ignored.
void highlight(QButtonGroup* group, int id, bool active) {
    if (QAbstractButton* b = group->button(id))
        b->setStyleSheet(active ? KvLook::kViewButtonSelected : KvLook::kViewButtonUnselected);
}

struct ViewButtonText {
    const char* text;
    const char* icon;
    const char* tooltip;
    const char* help;
};
const ViewButtonText kViewButtonTexts[] = {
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

// One row per split button, the row number being the id that splitChosen emits: 0 for one view, 1
// for two, 2 for four.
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

// hoverFilter_ is set before the setup calls because the buttons they make install it as event
// filter. layOut comes after them, as it needs the groups, preview2Layout and bgColorButton.
ViewBar::ViewBar(QWidget* parent, QObject* hoverFilter) : QFrame(parent), hoverFilter_(hoverFilter) {
    setFrameStyle(QFrame::StyledPanel);
    setMinimumWidth(kViewBarMinimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(KvLook::kBar);
    setupViewButtons();
    setupSplitButtons();
    setupPreview2Buttons();
    setupBgColorButton();
    layOut();
    connect(previewButtonGroup, &QButtonGroup::idClicked, this, &ViewBar::onViewClicked);
    connect(preview2ButtonGroup, &QButtonGroup::idClicked, this, &ViewBar::onSecondViewClicked);
    connect(splitButtonGroup, &QButtonGroup::idClicked, this, &ViewBar::splitChosen);
}

// There is no range check: the id has to be 0 to kViewButtons - 1.
KvDisplayMode ViewBar::modeOfButton(int id) { return kModeOfButton[id]; }

// Shared by both rows, which differ only in the shortcut. The button gets the bar as parent; the
// callers put it into a group and a layout.
QToolButton* ViewBar::makeViewButton(int id, bool secondRow) {
    const ViewButtonText& text = kViewButtonTexts[id];
    auto* button = new QToolButton(this);
    button->setFont(pixelFont(kViewFontPx));
    button->setIconSize(kViewIconSize);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedSize(kViewButtonSize);
    button->setStyleSheet(KvLook::kViewButtonPlain);
    button->setText(windowText(text.text));
    button->setIcon(QIcon(QString(":/resources/images/") + text.icon));
    button->setToolTip(windowText(text.tooltip));
    button->setWhatsThis(windowText(text.help));
    // fitCaption measures with the button's font and width and may extend the tooltip, so these
    // are set by now.
    fitCaption(button);
    // Comes after the last setText, as Qt replaces a button's shortcut whenever its text is set.
    // Id 3 gives Ctrl+4 in the first row and Ctrl+Shift+4 in the second.
    button->setShortcut(QKeySequence(QString(secondRow ? "Ctrl+Shift+%1" : "Ctrl+%1").arg(id + 1)));
    button->installEventFilter(hoverFilter_);
    return button;
}

// Starts on the Trimap button. setChecked emits no idClicked, so the highlight is set by hand and
// viewChosen is not emitted for the starting view.
void ViewBar::setupViewButtons() {
    previewButtonGroup = new QButtonGroup(this);
    previewButtonGroup->setExclusive(true);
    for (int id = 0; id < kViewButtons; ++id) previewButtonGroup->addButton(makeViewButton(id, false), id);
    previewId_ = 1;
    viewButton(previewId_)->setChecked(true);
    viewButton(previewId_)->setStyleSheet(KvLook::kViewButtonSelected);
}

// The layout has no parent yet; layOut hands it to the bar. No button is checked here, so
// checkedSecondView gives -1 until a click or showSplit checks one.
void ViewBar::setupPreview2Buttons() {
    preview2Layout = new QHBoxLayout;
    preview2Layout->setSpacing(0);
    preview2Layout->setAlignment(Qt::AlignLeft);
    preview2ButtonGroup = new QButtonGroup(this);
    preview2ButtonGroup->setExclusive(true);
    for (int id = 0; id < kViewButtons; ++id) {
        QToolButton* button = makeViewButton(id, true);
        preview2Layout->addWidget(button);
        preview2ButtonGroup->addButton(button, id);
    }
    // Highlighted, not checked: the row shows which mode the second view
    // gets when the preview is split.
    preview2Id_ = 2;
    secondViewButton(preview2Id_)->setStyleSheet(KvLook::kViewButtonSelected);
    for (int id = 0; id < kViewButtons; ++id) secondViewButton(id)->hide();
}

void ViewBar::setupSplitButtons() {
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
        button->setToolTip(windowText(text.tooltip));
        button->setWhatsThis(QString());
        button->setShortcut(QKeySequence(text.key));
        button->setStyleSheet(readStyleSheet(text.sheet));
        button->installEventFilter(hoverFilter_);
        splitButtonGroup->addButton(button, id);
    }
    splitButton(0)->setChecked(true);
}

// With InstantPopup a press opens the menu, and the two actions forward their triggers as the
// bar's signals. The actions belong to the bar, the menu to the bar's parent.
void ViewBar::setupBgColorButton() {
    bgColorMenu = new QMenu(parentWidget());
    checkerBgAct = new QAction(windowText("Use Checker background"), this);
    connect(checkerBgAct, &QAction::triggered, this, &ViewBar::checkerBackgroundChosen);
    chooseBgColorAct = new QAction(windowText("Choose Background Color..."), this);
    connect(chooseBgColorAct, &QAction::triggered, this, &ViewBar::backgroundColourChosen);
    bgColorMenu->addAction(checkerBgAct);
    bgColorMenu->addAction(chooseBgColorAct);

    bgColorButton = new QToolButton(this);
    bgColorButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bgColorButton->setCheckable(false);
    bgColorButton->setFixedSize(kBarButtonSize);
    bgColorButton->setIconSize(kBarButtonSize);
    bgColorButton->setIcon(QIcon(":/resources/images/button-background-color.png"));
    bgColorButton->setToolTip(windowText(kBgColourHelp));
    bgColorButton->setWhatsThis(windowText(kBgColourHelp));
    bgColorButton->setShortcut(QKeySequence("B"));
    bgColorButton->setPopupMode(QToolButton::InstantPopup);
    bgColorButton->setMenu(bgColorMenu);
    bgColorButton->setStyleSheet(readStyleSheet("bgclrButton.qss"));
    bgColorButton->installEventFilter(hoverFilter_);
    bgColorButton->hide();
}

// The first row stands on the left, the second row, the background button and the splits on the
// right. Hidden widgets take no room, so the others close up.
void ViewBar::layOut() {
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);

    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(0);
    firstRow->setAlignment(Qt::AlignLeft);
    for (int id = 0; id < kViewButtons; ++id) firstRow->addWidget(viewButton(id));
    firstRow->addStretch();
    bar->addLayout(firstRow);

    auto* viewBarLayout = new QHBoxLayout;
    viewBarLayout->addLayout(preview2Layout);
    viewBarLayout->addStretch();
    viewBarLayout->addWidget(bgColorButton);
    viewBarLayout->addSpacing(12);
    auto* splits = new QHBoxLayout;
    splits->setSpacing(0);
    splits->setAlignment(Qt::AlignRight);
    for (int id = 0; id < 3; ++id) splits->addWidget(splitButton(id));
    viewBarLayout->addLayout(splits);
    viewBarLayout->addSpacing(7);
    bar->addLayout(viewBarLayout);
}

// button() gives null for an id outside the group and qobject_cast passes null on, which
// chooseView relies on.
QToolButton* ViewBar::viewButton(int id) const { return qobject_cast<QToolButton*>(previewButtonGroup->button(id)); }

QToolButton* ViewBar::secondViewButton(int id) const {
    return qobject_cast<QToolButton*>(preview2ButtonGroup->button(id));
}

QToolButton* ViewBar::splitButton(int id) const { return qobject_cast<QToolButton*>(splitButtonGroup->button(id)); }

// click() runs the whole path through onViewClicked to viewChosen. Choosing the view that is
// already checked emits viewChosen again.
void ViewBar::chooseView(int id) {
    if (QToolButton* button = viewButton(id)) button->click();
}

int ViewBar::checkedView() const { return previewButtonGroup->checkedId(); }

int ViewBar::checkedSecondView() const { return preview2ButtonGroup->checkedId(); }

// The range test comes before the table is read, so an id such as -1 just hides the button.
void ViewBar::showBackgroundFor(int id) {
    bgColorButton->setVisible(id >= 0 && id < kViewButtons && showsBackground(kModeOfButton[id]));
}

// The old highlight goes off before previewId_ takes the new id, since that field records which
// button has it. The signal goes last, so a receiver that queries the bar finds it up to date.
void ViewBar::onViewClicked(int id) {
    highlight(previewButtonGroup, previewId_, false);
    previewId_ = id;
    highlight(previewButtonGroup, id, true);
    showBackgroundFor(id);
    emit viewChosen(id);
}

void ViewBar::onSecondViewClicked(int id) {
    highlight(preview2ButtonGroup, preview2Id_, false);
    preview2Id_ = id;
    highlight(preview2ButtonGroup, id, true);
    showBackgroundFor(id);
    emit secondViewChosen(id);
}

// The chosen split button is off, the second row shows with two views, the
// background button wherever a view shows Keep or Cut.
void ViewBar::showSplit(int id, KvDisplayMode firstMode, KvDisplayMode secondMode) {
    // With the current split's button disabled, a click cannot ask for the same split twice.
    for (int split = 0; split < 3; ++split) splitButton(split)->setEnabled(id != split);
    for (int view = 0; view < kViewButtons; ++view) secondViewButton(view)->setVisible(id == 1);
    if (id == 0) bgColorButton->setVisible(showsBackground(firstMode));
    if (id == 1) {
        // A mode without a button gives a null button here and leaves the row's check as it was.
        // setChecked emits no idClicked, so secondViewChosen does not go out.
        if (QAbstractButton* b = preview2ButtonGroup->button(buttonOfMode(secondMode))) b->setChecked(true);
        // The button is switched on but not off here, so one already shown for the first view
        // stays.
        if (showsBackground(secondMode)) bgColorButton->show();
    }
    if (id == 2) bgColorButton->show();
}
