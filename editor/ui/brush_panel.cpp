/*
 * Builds the brush panel: three tabs over a stack of brush pages, a size slider and the Magic
 * Brush switch. A tab's number is at once its id in the tab group, its row in kTabs and its page
 * in the stack, so the three orders must agree. A tab click first turns the page, then clicks the
 * brush its row names. Code that changes tool or switch goes through click(), so it takes the same
 * path as the user's mouse. The brush buttons become one exclusive choice outside, in the group
 * handed to joinToolGroup.
 */
#include "ui/brush_panel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include "support/kv_settings.h"
#include "ui/widget_style.h"
#include "views/kv_slider.h"

namespace {
const int kPanelWidth = 200;
const QSize kPageSize(200, 80);
// Three tabs side by side take 3 x 66 = 198 pixels, which fits the panel's 200; a wider tab would
// not.
const QSize kTabSize(66, 58);
const QSize kTabIconSize(48, 48);
const QSize kToolSize(48, 48);
const QSize kToggleSize(42, 18);
const int kSwatchSide = 32;
const int kTabFontPx = 9;
const int kCaptionFontPx = 11;
const char* const kImages = ":/resources/images/";
// Used both as the slider's upper end and as the cap in stepBrushSize, so stepping stops where
// dragging does.
const int kMaxBrushSize = KvSettings::kBrushSizeMax;

// The page tips are translation keys as well as texts: an edited tip no longer matches its
// translation and shows in English.
const char* const kBasicPageTip =
    "<p>The basic brushes allow you to select the elements in imagesthat you want to keep, cut and compute. The "
    "basic brushes willturn into Morvane magic brushes after you click Compute button.</p>";
const char* const kColorPageTip =
    "<p>The Single Color Selection brushes allow you to brush out the foreground or background area in your image, "
    "based on the selected foreground or background color and the range of the color that you specified. The Range "
    "slider allows you to control the color range.</p>";
const char* const kDualPageTip =
    "<p>The Dual Color Selection brush allows you to brush out the finer structures, such as hair, in your image, "
    "based on the foreground and background colors that you specified.</p>";
const char* const kMagicBrushTip =
    "<p>The Morvane Magic Brush tool (which is automatically enabled after you select Compute) allows you to make "
    "intricate detail eliminations and recoveries to selected parts of your image. It will only affect the initial "
    "blue area selected during tri-map creation. It can be turned on or off using this check box.</p>";

// The panel's texts keep the window's translation context.
QString windowText(const char* text) { return QCoreApplication::translate("MyMainWindow", text); }

// The two functions differ at the boundaries on purpose: at 10, 50 and 100 the smaller step
// belongs to the way down and the larger to the way up. So 50 grows to 60 and 60 shrinks back to
// 50, while 50 shrinks to 45 and 45 grows back to 50.
int smallerBrushStep(int v) { return v <= 10 ? 1 : v <= 50 ? 5 : v <= 100 ? 10 : 25; }
int largerBrushStep(int v) { return v < 10 ? 1 : v < 50 ? 5 : v < 100 ? 10 : 25; }

// A name that is not among the resources gives a blank icon, not an error.
QIcon picture(const char* name) { return QIcon(QString(kImages) + name); }

QWidget* makePage(QWidget* parent, QObject* filter, const QString& tip) {
    auto* page = new QWidget(parent);
    page->setFixedSize(kPageSize);
    page->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    page->setStyleSheet(KvLook::kWell);
    page->installEventFilter(filter);
    page->setToolTip(tip);
    return page;
}

// Checkable but not exclusive by itself: that comes with the group in joinToolGroup. The callers
// pass the key through translation separately from the tip, so the letter in the tip and the key
// must be kept alike in both texts.
QToolButton* makeBrushButton(QWidget* parent, QObject* filter, const char* icon, const QString& tip,
                             const QString& key) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(kToolSize);
    button->setIconSize(kToolSize);
    button->setIcon(picture(icon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->installEventFilter(filter);
    button->setToolTip(tip);
    button->setShortcut(QKeySequence(key));
    return button;
}

// Places the swatch by coordinates, so its parent must have no layout that would move it.
QLabel* makeSwatch(QWidget* parent, QObject* filter, const QPixmap& pixmap, const QString& tip, int x, int y) {
    auto* label = new QLabel(parent);
    label->setGeometry(x, y, kSwatchSide, kSwatchSide);
    label->setFixedSize(kSwatchSide, kSwatchSide);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(KvLook::kSwatch);
    label->installEventFilter(filter);
    label->setToolTip(tip);
    label->setPixmap(pixmap);
    return label;
}

// A row holds the pictures of all three tabs, not just its own. Switching can then set every icon
// from one row without knowing which tab was chosen before.
struct TabLook {
    const char* text;
    const char* tip;
    // The three tabs' pictures while this tab is chosen.
    const char* primary;
    const char* colour;
    const char* transparency;
    KvToolButton tool;  // the brush the tab picks
};
// Row order is the tab id and the page index: 0 basic, 1 colour range, 2 dual colour. A new row
// needs a page at the same place in the stack and an entry in setupTabs.
const TabLook kTabs[] = {
    {"Primary", "Basic brushes", "button-primary-brush-pressed.png", "button-color-brush.png",
     "button-transparency-brush.png", KvToolButton::ComputeBrush},
    {"Color Range", "Color Range brushes", "button-primary-brush.png", "button-color-brush-pressed.png",
     "button-transparency-brush.png", KvToolButton::ForegroundRangeBrush},
    {"Transparency", "Transparency brushes", "button-primary-brush.png", "button-color-brush.png",
     "button-transparency-brush-pressed.png", KvToolButton::DualColourBrush},
};
// Must equal the number of rows in kTabs: it bounds the loop in setupTabs and the check in
// onBrushToolChanged.
const int kTabCount = 3;
}  // namespace

// The order of the calls matters: the pages fill the stack, setupTabs connects to that stack, and
// layOut places what the earlier steps made.
BrushPanel::BrushPanel(QWidget* parent, QObject* hoverFilter) : QGroupBox(parent), hoverFilter_(hoverFilter) {
    setFixedWidth(kPanelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QWidget* basic = setupBasicBrushPage();
    QWidget* colour = setupColorBrushPage();
    QWidget* dual = setupDualColorBrushPage();
    brushStack = new QStackedWidget(this);
    brushStack->setStyleSheet(KvLook::kWell);
    // As tall as its pages, which are all of one fixed size: the stack would
    // otherwise leave a band below the brushes.
    brushStack->setFixedHeight(kPageSize.height());
    // The order of adding gives the page indexes 0, 1 and 2. The first page added becomes the
    // current one, which matches the tab checked in setupTabs.
    brushStack->addWidget(basic);
    brushStack->addWidget(colour);
    brushStack->addWidget(dual);

    setupTabs();
    QWidget* sliderHolder = setupSizeSlider();
    setupMagicBrush();
    layOut(sliderHolder);
}

void BrushPanel::setupTabs() {
    const QString tabSheet = readStyleSheet("brushTabButton.qss");
    // Addresses of the member pointers, in kTabs order, so that the loop can fill each member by
    // its id.
    QToolButton** const members[kTabCount] = {&primaryTabButton, &colorRangeTabButton, &transparencyTabButton};
    brushTabGroup = new QButtonGroup(this);
    // Clicking the tab already chosen leaves it checked but still reports the click, so the tab's
    // brush is picked again.
    brushTabGroup->setExclusive(true);
    for (int id = 0; id < kTabCount; ++id) {
        auto* tab = new QToolButton(this);
        tab->setFont(pixelFont(kTabFontPx));
        tab->setFixedSize(kTabSize);
        tab->setIconSize(kTabIconSize);
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->installEventFilter(hoverFilter_);
        tab->setStyleSheet(tabSheet);
        tab->setText(windowText(kTabs[id].text));
        tab->setToolTip(windowText(kTabs[id].tip));
        fitCaption(tab);
        *members[id] = tab;
        brushTabGroup->addButton(tab, id);
    }
    // The start pictures are those of the Primary tab chosen.
    primaryTabButton->setIcon(picture(kTabs[0].primary));
    colorRangeTabButton->setIcon(picture(kTabs[0].colour));
    transparencyTabButton->setIcon(picture(kTabs[0].transparency));
    // Checking in code sends no click, so building the panel picks no tool; the Compute button is
    // checked on its own in setupBasicBrushPage.
    primaryTabButton->setChecked(true);
    // Slots run in the order they were connected: the page turns first, then onBrushToolChanged
    // clicks a brush on the page now showing.
    connect(brushTabGroup, &QButtonGroup::idClicked, brushStack, &QStackedWidget::setCurrentIndex);
    connect(brushTabGroup, &QButtonGroup::idClicked, this, &BrushPanel::onBrushToolChanged);
}

// The holder gives the slider its margins and background. It is returned rather than kept in a
// member because layOut alone still needs it.
QWidget* BrushPanel::setupSizeSlider() {
    brushSizeSlider = new KvSlider(this, windowText("Brush Size"), QString(), KvSettings::kBrushSizeMin, kMaxBrushSize,
                                   10, "%3.0f", false);
    brushSizeSlider->installEventFilter(hoverFilter_);
    brushSizeSlider->setToolTip(windowText("Use this slider to adjust the size of a brush."));
    brushSizeSlider->setStyleSheet(KvLook::kWell);
    connect(brushSizeSlider->slider, &QSlider::valueChanged, this, &BrushPanel::brushSizeChanged);
    auto* sliderHolder = new QWidget(this);
    sliderHolder->setStyleSheet(KvLook::kWell);
    auto* sliderLayout = new QVBoxLayout(sliderHolder);
    sliderLayout->setContentsMargins(20, 5, 20, 5);
    sliderLayout->addWidget(brushSizeSlider);
    return sliderHolder;
}

void BrushPanel::setupMagicBrush() {
    magicBrushPanel = new QWidget(this);
    magicBrushToggle = new QToolButton(magicBrushPanel);
    magicBrushToggle->setFixedSize(kToggleSize);
    magicBrushToggle->setIconSize(kToggleSize);
    magicBrushToggle->setCheckable(true);
    magicBrushToggle->setChecked(false);
    magicBrushToggle->setIcon(picture("toggle-inactive.png"));
    magicBrushToggle->setStyleSheet("QToolButton { border: 0px; background: transparent; }");
    // clicked carries the state after the flip. A setChecked call would change the button without
    // reaching this slot, leaving the old icon and telling no listener.
    connect(magicBrushToggle, &QToolButton::clicked, this, &BrushPanel::onAutoComputeChanged);
    auto* caption = new QLabel(windowText("Magic Brush"), magicBrushPanel);
    caption->setFont(pixelFont(kCaptionFontPx));
    caption->setStyleSheet("background: transparent;");
    auto* magicRow = new QHBoxLayout(magicBrushPanel);
    magicRow->setContentsMargins(20, 0, 20, 5);
    magicRow->addWidget(caption);
    magicRow->addStretch();
    magicRow->addWidget(magicBrushToggle);
    // Hidden explicitly, so showing the parent does not reveal it; showMagicBrush does.
    magicBrushPanel->hide();
    magicBrushPanel->setStyleSheet(KvLook::kWell);
    magicBrushPanel->setToolTip(windowText(kMagicBrushTip));
    magicBrushPanel->installEventFilter(hoverFilter_);
}

void BrushPanel::layOut(QWidget* sliderHolder) {
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    tabRow->setAlignment(Qt::AlignLeft);
    for (QToolButton* tab : {primaryTabButton, colorRangeTabButton, transparencyTabButton}) tabRow->addWidget(tab);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(tabRow);
    box->addWidget(sliderHolder);
    box->addWidget(brushStack);
    // A hidden widget takes no room in the layout, so this row adds height only while the Magic
    // Brush is offered.
    box->addWidget(magicBrushPanel);
    box->addStretch();
}

QWidget* BrushPanel::setupBasicBrushPage() {
    basicBrushPage = makePage(this, hoverFilter_, windowText(kBasicPageTip));
    keepBrushButton = makeBrushButton(basicBrushPage, hoverFilter_, "brush-primary-keep-inactive.png",
                                      windowText("(Q) KEEP brush"), windowText("Q"));
    cutBrushButton = makeBrushButton(basicBrushPage, hoverFilter_, "brush-primary-cut-inactive.png",
                                     windowText("(W) CUT brush"), windowText("W"));
    computeBrushButton = makeBrushButton(basicBrushPage, hoverFilter_, "brush-primary-compute-active.png",
                                         windowText("(E) COMPUTE brush"), windowText("E"));
    // The same brush that the Primary tab's row in kTabs names, so the start state equals the
    // state after a click on that tab.
    computeBrushButton->setChecked(true);
    // Three 48 pixel buttons and two 20 pixel margins use 184 of the page's 200, leaving 16 for
    // the gaps.
    auto* row = new QHBoxLayout(basicBrushPage);
    row->setContentsMargins(20, 0, 20, 0);
    row->setAlignment(Qt::AlignCenter);
    row->addWidget(keepBrushButton);
    row->addWidget(cutBrushButton);
    row->addWidget(computeBrushButton);
    return basicBrushPage;
}

QWidget* BrushPanel::setupColorBrushPage() {
    colorBrushPage = makePage(this, hoverFilter_, windowText(kColorPageTip));
    fgColorBrushButton = makeBrushButton(colorBrushPage, hoverFilter_, "button-color-brush-keep.png",
                                         windowText("(A) Foreground Brush"), windowText("A"));
    bgColorBrushButton = makeBrushButton(colorBrushPage, hoverFilter_, "button-color-brush-cut.png",
                                         windowText("(S) Background Brush"), windowText("S"));
    // The range runs from 1 to 50, so a listener does not get 0 from the slider.
    colorRangeSlider = new KvSlider(colorBrushPage, windowText("Color Range"), QString(), 1, 50, 10, "%3.0f", false);
    colorRangeSlider->installEventFilter(hoverFilter_);
    colorRangeSlider->setToolTip(
        windowText("This slider allows you to determine the spectrum of shades \naffected within the image based on "
                   "the main color selection."));
    connect(colorRangeSlider->slider, &QSlider::valueChanged, this, &BrushPanel::colourRangeChanged);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 0);
    buttons->setAlignment(Qt::AlignCenter);
    buttons->addWidget(fgColorBrushButton);
    buttons->addWidget(bgColorBrushButton);
    auto* slider = new QHBoxLayout;
    slider->setContentsMargins(10, 6, 10, 0);
    slider->addWidget(colorRangeSlider);
    auto* page = new QVBoxLayout(colorBrushPage);
    page->setContentsMargins(10, 0, 10, 0);
    page->setSpacing(6);
    page->addLayout(buttons);
    page->addSpacing(6);
    page->addLayout(slider);
    return colorBrushPage;
}

QWidget* BrushPanel::setupDualColorBrushPage() {
    dualColorBrushPage = makePage(this, hoverFilter_, windowText(kDualPageTip));
    dualColorBrushButton = makeBrushButton(dualColorBrushPage, hoverFilter_, "button-transparent-brush-inactive.png",
                                           windowText("(Z) Dual Color Brush"), windowText("Z"));
    // The pixmaps stay as members so that the swatch setters can refill them instead of making new
    // ones.
    fgColorPixmap = QPixmap(kSwatchSide, kSwatchSide);
    fgColorPixmap.fill(Qt::darkGreen);
    bgColorPixmap = QPixmap(kSwatchSide, kSwatchSide);
    bgColorPixmap.fill(Qt::lightGray);

    // The foreground swatch lies over the top-left quarter of the background
    // one, so it is made second.
    auto* holder = new QWidget(dualColorBrushPage);
    // The holder is 48 pixels square and has no layout. A 32 pixel swatch at 16 ends at 16 + 32 =
    // 48, so the two swatches fill it exactly from corner to corner.
    holder->setFixedSize(kToolSize);
    bgColorLabel = makeSwatch(holder, hoverFilter_, bgColorPixmap, windowText("Background Color"), 16, 16);
    fgColorLabel = makeSwatch(holder, hoverFilter_, fgColorPixmap, windowText("Foreground Color"), 0, 0);

    auto* row = new QHBoxLayout(dualColorBrushPage);
    row->setContentsMargins(20, 10, 20, 25);
    row->addWidget(dualColorBrushButton);
    row->addSpacing(20);
    row->addWidget(holder);
    row->setAlignment(Qt::AlignCenter);
    return dualColorBrushPage;
}

// The ids are the KvToolButton values, so the owner of the group can turn a clicked id straight
// back into a tool. Any tool added to the list must have a case in brushButton, which otherwise
// returns null.
void BrushPanel::joinToolGroup(QButtonGroup& group) const {
    for (KvToolButton tool :
         {KvToolButton::KeepBrush, KvToolButton::CutBrush, KvToolButton::ComputeBrush, KvToolButton::DualColourBrush,
          KvToolButton::ForegroundRangeBrush, KvToolButton::BackgroundRangeBrush})
        group.addButton(brushButton(tool), int(tool));
}

QToolButton* BrushPanel::brushButton(KvToolButton tool) const {
    switch (tool) {
    case KvToolButton::KeepBrush: return keepBrushButton;
    case KvToolButton::CutBrush: return cutBrushButton;
    case KvToolButton::ComputeBrush: return computeBrushButton;
    case KvToolButton::DualColourBrush: return dualColorBrushButton;
    case KvToolButton::ForegroundRangeBrush: return fgColorBrushButton;
    case KvToolButton::BackgroundRangeBrush: return bgColorBrushButton;
    // Tools that are not brushes have no button here; chooseBrush relies on the null to ignore
    // them.
    default: return nullptr;
    }
}

// Null for an id no tab has, as the group then finds no button.
QToolButton* BrushPanel::tab(int id) const { return qobject_cast<QToolButton*>(brushTabGroup->button(id)); }

int BrushPanel::currentPage() const { return brushStack->currentIndex(); }

QWidget* BrushPanel::page(int index) const { return brushStack->widget(index); }

double BrushPanel::brushSize() const { return brushSizeSlider->value; }

void BrushPanel::setBrushSize(int size) { brushSizeSlider->setSliderValue(size); }

// Moves by a step that grows with the size and stops at the ends of the range: 250 would grow by
// 25 to 275 and is held at 255, and 1 would shrink to 0 and is held at 1. From 255 a step down
// gives 230, so a capped step is not undone by its opposite.
void BrushPanel::stepBrushSize(bool larger) {
    const int v = static_cast<int>(brushSizeSlider->value);
    if (larger) brushSizeSlider->setSliderValue(qMin(kMaxBrushSize, v + largerBrushStep(v)));
    else brushSizeSlider->setSliderValue(qMax(1, v - smallerBrushStep(v)));
}

double BrushPanel::colourRange() const { return colorRangeSlider->value; }

void BrushPanel::setColourRange(int value) { colorRangeSlider->setSliderValue(value); }

// The page is found from the button's parent, so a brush moved to another page needs no change
// here as long as it is made as that page's direct child.
void BrushPanel::chooseBrush(KvToolButton tool) {
    QToolButton* button = brushButton(tool);
    if (!button) return;
    const int pageOfTool = button->parentWidget() == basicBrushPage   ? 0
                           : button->parentWidget() == colorBrushPage ? 1
                                                                      : 2;
    // The tab must be clicked before the brush, because the tab click picks its own brush. Asking
    // for Cut from the colour page first chooses Compute through the tab, then Cut; the other way
    // round Compute would win.
    if (brushStack->currentIndex() != pageOfTool) tab(pageOfTool)->click();
    button->click();
}

// Lights the button without a click, so slots connected to clicks do not run; the caller has to
// set the tool itself.
void BrushPanel::checkComputeBrush() { computeBrushButton->setChecked(true); }

// The click flips the switch rather than setting it, so it turns on only if it was off before the
// call.
void BrushPanel::showMagicBrush() {
    magicBrushPanel->show();
    magicBrushToggle->click();
}

void BrushPanel::hideMagicBrush() {
    // Without this check a second call would flip the switch again after the panel was already
    // hidden.
    if (!magicBrushPanel->isVisible()) return;
    magicBrushToggle->click();
    magicBrushPanel->hide();
}

// A click, so the icon changes and magicBrushToggled is sent just as for the user's own.
void BrushPanel::flipMagicBrush() { magicBrushToggle->click(); }

bool BrushPanel::magicBrushOn() const { return magicBrushToggle->isChecked(); }

void BrushPanel::setForegroundSwatch(QRgb colour) {
    // The alpha of the QRgb is ignored and the swatch is opaque. Filling does not alter the
    // label's copy of the pixmap, so it has to be set again.
    fgColorPixmap.fill(QColor(colour));
    fgColorLabel->setPixmap(fgColorPixmap);
}

void BrushPanel::setBackgroundSwatch(QRgb colour) {
    bgColorPixmap.fill(QColor(colour));
    bgColorLabel->setPixmap(bgColorPixmap);
}

// A tab's pictures show it chosen, and its page's first brush becomes the tool.
void BrushPanel::onBrushToolChanged(int tab) {
    // Keeps a group id outside the table from indexing kTabs.
    if (tab < 0 || tab >= kTabCount) return;
    primaryTabButton->setIcon(picture(kTabs[tab].primary));
    colorRangeTabButton->setIcon(picture(kTabs[tab].colour));
    transparencyTabButton->setIcon(picture(kTabs[tab].transparency));
    // A click rather than setChecked, so that whoever listens to the tool group's clicks learns of
    // the new tool.
    brushButton(kTabs[tab].tool)->click();
}

// Runs for mouse clicks and for the show, hide and flip methods alike, which keeps the icon and
// the listeners in step with the switch.
void BrushPanel::onAutoComputeChanged(bool on) {
    magicBrushToggle->setIcon(picture(on ? "toggle-active.png" : "toggle-inactive.png"));
    emit magicBrushToggled(on);
}
