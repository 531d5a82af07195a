// The window's widget tree: bottom bar, side column with navigator, tool row
// and panel column, view bar and preview area.
#include <algorithm>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include "app/kv_trace_log.h"
#include "ui/my_main_window.h"
#include "ui/widget_style.h"
#include "views/image_view.h"
#include "views/nav_view.h"

namespace {
const QSize kBottomButtonSize(100, 32);
const int kBottomButtonFontPx = 12;
const int kCaptionFontPx = 11;
const int kColumnWidth = 200;
const QSize kToolRowSize(200, 24);
const int kToolRowSpacing = 4;
const int kSideMinimumHeight = 500;
const int kViewBarMinimumWidth = 912;
const int kSideMargin = 6;
const int kBottomMinimumWidth = 640;

const char* const kPreviewHelp =
    "The Preview area displays the original and processed preview of the image. The view tabs offer multiple ways "
    "to view your image in the Preview area.";
const char* const kNavigatorHelp =
    "The Preview Navigator displays the region of the preview currently being focused on, and it is used to pan "
    "the preview image by moving the red navigation rectangle.";

QLabel* makeCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(pixelFont(kCaptionFontPx));
    label->setStyleSheet(KvLook::kPanel);
    return label;
}
// Width of the lane the panel column keeps for its vertical scroll bar.
int scrollBarLane(const QScrollArea* area) {
    const QScrollBar* bar = area->verticalScrollBar();
    return bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
}
}  // namespace

void MyMainWindow::setupUI(QImage* previewImage, QImage* picture) {
    kvTrace("KQ-MainWindow::setupUI()", "begin");
    const QString okSheet = readStyleSheet("okButton.qss");
    mainWidget = new QWidget(this);
    imageView = new ImageView(previewImage, this);
    imageView->setWhatsThis(tr(kPreviewHelp));
    views[0] = imageView;
    navView = new NavView(picture, this);
    navView->setWhatsThis(tr(kNavigatorHelp));

    okButton = makeBottomButton(tr("OK"), tr("(Ctrl-Enter) Close Morvane plug-in and apply the result."), okSheet);
    okButton->setShortcut(QKeySequence(tr("Ctrl+Return")));
    cancelButton = makeBottomButton(tr("CANCEL"), tr("(Esc) Cancel Morvane plug-in and do not save changes."), okSheet);
    cancelButton->setShortcut(QKeySequence(tr("Esc")));
    menuButton = makeBottomButton(tr("MENU") + "...", tr("More options"), okSheet);
    menuButton->setShortcut(QKeySequence(tr("O")));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    resetButton = makeBottomButton(tr("RESET") + "...", tr("Reset"), okSheet);
    resetButton->setPopupMode(QToolButton::InstantPopup);
    setupResetMenu();
    resetButton->setMenu(resetMenu);
    setupUndoRedo();
    setupBottomBar();

    setupBrushPanel();
    setupFillPanel();
    setupSelectionTools();
    toolButtonGroup = new QButtonGroup(this);
    toolButtonGroup->setExclusive(true);
    const QToolButton* const tools[] = {keepBrushButton,  cutBrushButton,       computeBrushButton, keepFillButton,
                                        cutFillButton,    computeFillButton,    marqueeButton,      handButton,
                                        dualColorBrushButton, fgColorBrushButton, bgColorBrushButton};
    for (int id = 0; id < 11; ++id) toolButtonGroup->addButton(const_cast<QToolButton*>(tools[id]), id);
    setupZoomTools();
    setupAdjustPanel();

    setupViewButtons();
    setupSplitButtons();
    setupPreview2Buttons();
    setupBgColorButton();
    assembleLayout();
}

QToolButton* MyMainWindow::makeBottomButton(const QString& text, const QString& tooltip, const QString& sheet) {
    auto* button = new QToolButton(this);
    button->setFont(pixelFont(kBottomButtonFontPx, true));
    button->setText(text);
    button->setToolTip(tooltip);
    button->setFixedSize(kBottomButtonSize);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->installEventFilter(this);
    button->setStyleSheet(sheet);
    return button;
}

void MyMainWindow::setupBottomBar() {
    progressBar = new QProgressBar(this);
    progressBar->hide();
    messageLabel = new QLabel(this);
    messageLabel->setStyleSheet("background: transparent;");
    bottomFrame = new QFrame(this);
    bottomFrame->setFrameStyle(QFrame::StyledPanel);
    bottomFrame->setMinimumWidth(kBottomMinimumWidth);
    bottomFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bottomFrame->setStyleSheet(KvLook::kBar);
    auto* bar = new QHBoxLayout(bottomFrame);
    bar->setContentsMargins(4, 3, 6, 3);
    bar->setSpacing(4);
    bar->addWidget(menuButton);
    bar->addWidget(resetButton);
    bar->addStretch();
    bar->addWidget(progressBar);
    bar->addWidget(messageLabel);
    bar->addStretch();
    bar->addWidget(cancelButton);
    bar->addWidget(okButton);
}

QWidget* MyMainWindow::buildPanelColumn() {
    panelFrame = new QFrame;
    panelFrame->setFrameStyle(QFrame::Box);
    panelFrame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    panelFrame->setStyleSheet(KvLook::kPanel);
    auto* column = new QVBoxLayout(panelFrame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column->setSpacing(3);
    column->addWidget(makeCaption(tr("BRUSHES"), panelFrame), 0, Qt::AlignHCenter);
    column->addWidget(brushGroupBox);
    column->addSpacing(4);
    column->addWidget(makeCaption(tr("FILLS"), panelFrame), 0, Qt::AlignHCenter);
    column->addWidget(fillGroupBox);
    column->addSpacing(4);
    column->addWidget(computeButton);
    column->addSpacing(4);
    column->addWidget(adjustGroupBox);
    column->addStretch();

    panelScrollArea = new QScrollArea;
    panelScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll bar gets a lane of its own beside the panels, in the
    // column's right margin: on a short screen it then never covers a
    // control, and the panels do not shift when the bar comes and goes.
    panelScrollArea->verticalScrollBar()->setStyleSheet(readStyleSheet("panelScrollBar.qss"));
    panelScrollArea->setFixedWidth(kColumnWidth + scrollBarLane(panelScrollArea));
    panelScrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panelScrollArea->setWidget(panelFrame);
    return panelScrollArea;
}

QFrame* MyMainWindow::buildSideFrame() {
    sideFrame = new QFrame(this);
    sideFrame->setFrameStyle(QFrame::StyledPanel);
    sideFrame->setMinimumHeight(kSideMinimumHeight);
    sideFrame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* side = new QVBoxLayout(sideFrame);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(2);

    navPanel = new QWidget(sideFrame);
    navPanel->setStyleSheet(KvLook::kNavPanel);
    auto* nav = new QVBoxLayout(navPanel);
    nav->setContentsMargins(6, 6, 6, 6);
    nav->setSpacing(0);
    nav->addWidget(navView);
    side->addWidget(navPanel);

    toolRowFrame = new QFrame(sideFrame);
    toolRowFrame->setFrameShape(QFrame::NoFrame);
    toolRowFrame->setFixedSize(kToolRowSize);
    auto* toolRow = new QHBoxLayout(toolRowFrame);
    toolRow->setContentsMargins(0, 0, 0, 0);
    // Four small buttons and the zoom pair just fill the fixed row with this
    // spacing; the style's default would push the zoom menu out of it.
    toolRow->setSpacing(kToolRowSpacing);
    toolRow->addWidget(undoButton);
    toolRow->addWidget(redoButton);
    toolRow->addWidget(marqueeButton);
    toolRow->addWidget(handButton);
    // The zoom pair sits flush with the right edge of the panels below.
    toolRow->addStretch();
    toolRow->addLayout(zoomLayout);

    auto* tools = new QVBoxLayout;
    QWidget* column = buildPanelColumn();
    tools->setContentsMargins(kSideMargin, 0, std::max(0, kSideMargin - scrollBarLane(panelScrollArea)), 0);
    tools->setSpacing(5);
    tools->addWidget(toolRowFrame);
    tools->addSpacing(10);
    tools->addWidget(column);
    side->addLayout(tools);
    return sideFrame;
}

QFrame* MyMainWindow::buildViewBar() {
    viewBarFrame = new QFrame(this);
    viewBarFrame->setFrameStyle(QFrame::StyledPanel);
    viewBarFrame->setMinimumWidth(kViewBarMinimumWidth);
    viewBarFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewBarFrame->setStyleSheet(KvLook::kBar);
    auto* bar = new QHBoxLayout(viewBarFrame);
    bar->setContentsMargins(0, 0, 0, 0);

    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(0);
    firstRow->setAlignment(Qt::AlignLeft);
    for (QToolButton* b : {originalViewButton, trimapViewButton, maskViewButton, keepViewButton, cutViewButton})
        firstRow->addWidget(b);
    firstRow->addStretch();
    bar->addLayout(firstRow);

    viewBarLayout = new QHBoxLayout;
    viewBarLayout->addLayout(preview2Layout);
    viewBarLayout->addStretch();
    viewBarLayout->addWidget(bgColorButton);
    viewBarLayout->addSpacing(12);
    auto* splits = new QHBoxLayout;
    splits->setSpacing(0);
    splits->setAlignment(Qt::AlignRight);
    splits->addWidget(split1Button);
    splits->addWidget(split2Button);
    splits->addWidget(split4Button);
    viewBarLayout->addLayout(splits);
    viewBarLayout->addSpacing(7);
    bar->addLayout(viewBarLayout);
    return viewBarFrame;
}

void MyMainWindow::assembleLayout() {
    viewFrame = new QFrame(this);
    viewFrame->setFrameStyle(QFrame::StyledPanel);
    viewFrame->setStyleSheet(KvLook::kPreviewGround);
    viewGrid = new QGridLayout(viewFrame);
    viewGrid->setContentsMargins(0, 1, 0, 1);
    viewGrid->addWidget(imageView, 0, 0);

    auto* preview = new QVBoxLayout;
    preview->setSpacing(0);
    preview->setAlignment(Qt::AlignLeft);
    preview->addWidget(buildViewBar());
    preview->addWidget(viewFrame);

    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(1);
    upper->addWidget(buildSideFrame());
    upper->addLayout(preview);

    auto* root = new QVBoxLayout;
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(1);
    root->addLayout(upper);
    root->addWidget(bottomFrame);
    mainWidget->setLayout(root);
}
