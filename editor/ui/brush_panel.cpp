// The brush block of the panel column: three tabs, the brush size, a stack
// of three brush pages and the Magic Brush row.
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

#include "ui/my_main_window.h"
#include "ui/widget_style.h"
#include "views/kv_slider.h"

namespace {
const int kPanelWidth = 200;
const QSize kPageSize(200, 80);
const QSize kTabSize(66, 58);
const QSize kTabIconSize(48, 48);
const QSize kToolSize(48, 48);
const QSize kToggleSize(42, 18);
const int kSwatchSide = 32;
const int kTabFontPx = 9;
const int kCaptionFontPx = 11;
const char* const kImages = ":/resources/images/";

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
}  // namespace

void MyMainWindow::setupBrushPanel() {
    const QString tabSheet = readStyleSheet("brushTabButton.qss");
    brushGroupBox = new QGroupBox(this);
    brushGroupBox->setFixedWidth(kPanelWidth);
    brushGroupBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QWidget* basic = setupBasicBrushPage(brushGroupBox);
    QWidget* colour = setupColorBrushPage(brushGroupBox);
    QWidget* dual = setupDualColorBrushPage(brushGroupBox);
    brushStack = new QStackedWidget(brushGroupBox);
    brushStack->setStyleSheet(KvLook::kWell);
    // As tall as its pages, which are all of one fixed size: the stack would
    // otherwise leave a band below the brushes.
    brushStack->setFixedHeight(kPageSize.height());
    brushStack->addWidget(basic);
    brushStack->addWidget(colour);
    brushStack->addWidget(dual);

    struct Tab {
        QToolButton** member;
        const char* text;
        const char* icon;
        const char* tip;
    };
    const Tab tabs[] = {{&primaryTabButton, "Primary", "button-primary-brush-pressed.png", "Basic brushes"},
                        {&colorRangeTabButton, "Color Range", "button-color-brush.png", "Color Range brushes"},
                        {&transparencyTabButton, "Transparency", "button-transparency-brush.png",
                         "Transparency brushes"}};
    brushTabGroup = new QButtonGroup(this);
    brushTabGroup->setExclusive(true);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    tabRow->setAlignment(Qt::AlignLeft);
    for (int id = 0; id < 3; ++id) {
        auto* tab = new QToolButton(brushGroupBox);
        tab->setFont(pixelFont(kTabFontPx));
        tab->setFixedSize(kTabSize);
        tab->setIconSize(kTabIconSize);
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setCheckable(true);
        tab->setAutoRaise(true);
        tab->installEventFilter(this);
        tab->setStyleSheet(tabSheet);
        tab->setText(tr(tabs[id].text));
        tab->setIcon(picture(tabs[id].icon));
        tab->setToolTip(tr(tabs[id].tip));
        fitCaption(tab);
        *tabs[id].member = tab;
        brushTabGroup->addButton(tab, id);
        tabRow->addWidget(tab);
    }
    primaryTabButton->setChecked(true);
    connect(brushTabGroup, &QButtonGroup::idClicked, brushStack, &QStackedWidget::setCurrentIndex);
    connect(brushTabGroup, &QButtonGroup::idClicked, this, &MyMainWindow::onBrushToolChanged);

    brushSizeSlider = new KvSlider(this, tr("Brush Size"), QString(), 1, 255, 10, "%3.0f", false);
    brushSizeSlider->installEventFilter(this);
    brushSizeSlider->setToolTip(tr("Use this slider to adjust the size of a brush."));
    brushSizeSlider->setStyleSheet(KvLook::kWell);
    auto* sliderHolder = new QWidget(brushGroupBox);
    sliderHolder->setStyleSheet(KvLook::kWell);
    auto* sliderLayout = new QVBoxLayout(sliderHolder);
    sliderLayout->setContentsMargins(20, 5, 20, 5);
    sliderLayout->addWidget(brushSizeSlider);

    magicBrushToggle = new QToolButton(this);
    magicBrushToggle->setFixedSize(kToggleSize);
    magicBrushToggle->setIconSize(kToggleSize);
    magicBrushToggle->setCheckable(true);
    magicBrushToggle->setChecked(false);
    magicBrushToggle->setIcon(picture("toggle-inactive.png"));
    magicBrushToggle->setStyleSheet("QToolButton { border: 0px; background: transparent; }");
    connect(magicBrushToggle, &QToolButton::clicked, this, &MyMainWindow::onAutoComputeChanged);
    magicBrushPanel = new QWidget(brushGroupBox);
    auto* caption = new QLabel(tr("Magic Brush"), magicBrushPanel);
    caption->setFont(pixelFont(kCaptionFontPx));
    caption->setStyleSheet("background: transparent;");
    auto* magicRow = new QHBoxLayout(magicBrushPanel);
    magicRow->setContentsMargins(20, 0, 20, 5);
    magicRow->addWidget(caption);
    magicRow->addStretch();
    magicRow->addWidget(magicBrushToggle);
    magicBrushPanel->hide();
    magicBrushPanel->setStyleSheet(KvLook::kWell);
    magicBrushPanel->setToolTip(tr(kMagicBrushTip));
    magicBrushPanel->installEventFilter(this);

    auto* box = new QVBoxLayout(brushGroupBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(tabRow);
    box->addWidget(sliderHolder);
    box->addWidget(brushStack);
    box->addWidget(magicBrushPanel);
    box->addStretch();
}

QWidget* MyMainWindow::setupBasicBrushPage(QWidget* parent) {
    basicBrushPage = makePage(parent, this, tr(kBasicPageTip));
    keepBrushButton = makeBrushButton(this, this, "brush-primary-keep-inactive.png", tr("(Q) KEEP brush"), tr("Q"));
    cutBrushButton = makeBrushButton(this, this, "brush-primary-cut-inactive.png", tr("(W) CUT brush"), tr("W"));
    computeBrushButton =
        makeBrushButton(this, this, "brush-primary-compute-active.png", tr("(E) COMPUTE brush"), tr("E"));
    computeBrushButton->setChecked(true);
    auto* row = new QHBoxLayout(basicBrushPage);
    row->setContentsMargins(20, 0, 20, 0);
    row->setAlignment(Qt::AlignCenter);
    row->addWidget(keepBrushButton);
    row->addWidget(cutBrushButton);
    row->addWidget(computeBrushButton);
    return basicBrushPage;
}

QWidget* MyMainWindow::setupColorBrushPage(QWidget* parent) {
    colorBrushPage = makePage(parent, this, tr(kColorPageTip));
    fgColorBrushButton =
        makeBrushButton(this, this, "button-color-brush-keep.png", tr("(A) Foreground Brush"), tr("A"));
    bgColorBrushButton =
        makeBrushButton(this, this, "button-color-brush-cut.png", tr("(S) Background Brush"), tr("S"));
    colorRangeSlider = new KvSlider(this, tr("Color Range"), QString(), 1, 50, 10, "%3.0f", false);
    colorRangeSlider->installEventFilter(this);
    colorRangeSlider->setToolTip(tr("This slider allows you to determine the spectrum of shades \naffected within "
                                    "the image based on the main color selection."));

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

QWidget* MyMainWindow::setupDualColorBrushPage(QWidget* parent) {
    dualColorBrushPage = makePage(parent, this, tr(kDualPageTip));
    dualColorBrushButton = makeBrushButton(this, this, "button-transparent-brush-inactive.png",
                                           tr("(Z) Dual Color Brush"), tr("Z"));
    fgColorPixmap = QPixmap(kSwatchSide, kSwatchSide);
    fgColorPixmap.fill(Qt::darkGreen);
    bgColorPixmap = QPixmap(kSwatchSide, kSwatchSide);
    bgColorPixmap.fill(Qt::lightGray);

    // The foreground swatch lies over the top-left quarter of the background
    // one, so it is made second.
    auto* holder = new QWidget(dualColorBrushPage);
    holder->setFixedSize(kToolSize);
    bgColorLabel = makeSwatch(holder, this, bgColorPixmap, tr("Background Color"), 16, 16);
    fgColorLabel = makeSwatch(holder, this, fgColorPixmap, tr("Foreground Color"), 0, 0);

    auto* row = new QHBoxLayout(dualColorBrushPage);
    row->setContentsMargins(20, 10, 20, 25);
    row->addWidget(dualColorBrushButton);
    row->addSpacing(20);
    row->addWidget(holder);
    row->setAlignment(Qt::AlignCenter);
    return dualColorBrushPage;
}
