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

#include "support/kv_trace_log.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/click_on_key.h"
#include "ui/fill_panel.h"
#include "ui/my_main_window.h"
#include "ui/view_bar.h"
#include "ui/widget_style.h"
#include "views/image_view.h"
#include "views/nav_view.h"

namespace {
const QSize kBottomButtonSize(100, 32);
const int kBottomButtonFontPx = 12;
const int kCaptionFontPx = 11;
const int kColumnWidth = 200;
// The width equals kColumnWidth, which keeps the tool row in line with the panels below it; change
// the two together.
const QSize kToolRowSize(200, 24);
const int kToolRowSpacing = 4;
const int kSideMinimumHeight = 500;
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
    // The style is asked with the bar itself as the widget, so a style sheet already set on the
    // bar counts in the result.
    const QScrollBar* bar = area->verticalScrollBar();
    return bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
}
}  // namespace

// Controls are made first and arranged last. setupBottomBar lays out the four bottom buttons,
// joinToolGroup needs the panels and the group, and assembleLayout uses everything made before it.
// Moving one of these calls up would have it use a pointer that is not set yet.
void MyMainWindow::setupUI(QImage* previewImage, QImage* picture) {
    kvTrace("KQ-MainWindow::setupUI()", "begin");
    const QString okSheet = readStyleSheet("okButton.qss");
    mainWidget = new QWidget(this);
    imageView = new ImageView(previewImage, this);
    imageView->setWhatsThis(tr(kPreviewHelp));
    views_[0] = imageView;
    navView_ = new NavView(picture, this);
    navView_->setWhatsThis(tr(kNavigatorHelp));

    okButton_ = makeBottomButton(tr("OK"), tr("(Ctrl-Enter) Close Morvane plug-in and apply the result."), okSheet);
    // The key's text goes through tr(), so a translation can change the key itself, unlike the
    // fill keys, which are the same in every language.
    clickOnKey(okButton_, QKeySequence(tr("Ctrl+Return")));
    cancelButton_ =
        makeBottomButton(tr("CANCEL"), tr("(Esc) Cancel Morvane plug-in and do not save changes."), okSheet);
    cancelButton_->setShortcut(QKeySequence(tr("Esc")));
    menuButton_ = makeBottomButton(tr("MENU") + "...", tr("More options"), okSheet);
    menuButton_->setShortcut(QKeySequence(tr("O")));
    // The menu opens on the press, and the button's own action is not triggered.
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    resetButton_ = makeBottomButton(tr("RESET") + "...", tr("Reset"), okSheet);
    resetButton_->setPopupMode(QToolButton::InstantPopup);
    setupResetMenu();
    // setupResetMenu has to come first, because resetMenu_ is read here. The button does not take
    // ownership of the menu.
    resetButton_->setMenu(resetMenu_);
    setupUndoRedo();
    setupBottomBar();

    setupBrushPanel();
    setupFillPanel();
    setupSelectionTools();
    toolButtonGroup_ = new QButtonGroup(this);
    // One group spans the brushes, the fills, the marquee and the hand, so checking a tool in one
    // place unchecks the tool checked in another.
    toolButtonGroup_->setExclusive(true);
    const std::pair<KvToolButton, QToolButton*> tools[] = {
        {KvToolButton::Marquee, marqueeButton_},
        {KvToolButton::Hand, handButton_},
    };
    brushGroupBox->joinToolGroup(*toolButtonGroup_);
    // The id has to be the enum value, because handleSpaceKey casts checkedId() back to
    // KvToolButton.
    for (const auto& [id, button] : tools) toolButtonGroup_->addButton(button, int(id));
    fillGroupBox->joinToolGroup(*toolButtonGroup_);
    setupZoomTools();
    setupAdjustPanel();

    viewBarFrame = new ViewBar(this, this);
    assembleLayout();
}

// The caller passes the sheet in, so setupUI reads okButton.qss once for all four buttons. The
// window is installed as event filter so that its eventFilter can hold back the tooltip when
// tooltips are switched off.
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
    progressBar_ = new QProgressBar(this);
    // Stays hidden until the first report reaches updateProgress, which hides it again once done
    // reaches total.
    progressBar_->hide();
    messageLabel_ = new QLabel(this);
    messageLabel_->setStyleSheet("background: transparent;");
    bottomFrame_ = new QFrame(this);
    bottomFrame_->setFrameStyle(QFrame::StyledPanel);
    bottomFrame_->setMinimumWidth(kBottomMinimumWidth);
    bottomFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bottomFrame_->setStyleSheet(KvLook::kBar);
    auto* bar = new QHBoxLayout(bottomFrame_);
    bar->setContentsMargins(4, 3, 6, 3);
    bar->setSpacing(4);
    bar->addWidget(menuButton_);
    bar->addWidget(resetButton_);
    // This stretch and the one after the message keep the button pairs at the two ends, also while
    // the progress bar is hidden.
    bar->addStretch();
    bar->addWidget(progressBar_);
    bar->addWidget(messageLabel_);
    bar->addStretch();
    bar->addWidget(cancelButton_);
    bar->addWidget(okButton_);
}

QWidget* MyMainWindow::buildPanelColumn() {
    // Made without a parent, because the scroll area takes ownership of it in setWidget below.
    panelFrame_ = new QFrame;
    panelFrame_->setFrameStyle(QFrame::Box);
    panelFrame_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    panelFrame_->setStyleSheet(KvLook::kPanel);
    auto* column = new QVBoxLayout(panelFrame_);
    column->setContentsMargins(0, 0, 0, 0);
    // The scroll area is not set to resize its widget, so the frame has to follow its own layout.
    // This constraint takes the frame's limits from the layout, and the frame grows when
    // computeCompleted shows the adjustment panel.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column->setSpacing(3);
    column->addWidget(makeCaption(tr("BRUSHES"), panelFrame_), 0, Qt::AlignHCenter);
    column->addWidget(brushGroupBox);
    column->addSpacing(4);
    column->addWidget(makeCaption(tr("FILLS"), panelFrame_), 0, Qt::AlignHCenter);
    column->addWidget(fillGroupBox);
    column->addSpacing(4);
    column->addWidget(computeButton_);
    column->addSpacing(4);
    column->addWidget(adjustGroupBox);
    // Takes up spare height below the last panel, so the panels stay packed at the top.
    column->addStretch();

    panelScrollArea_ = new QScrollArea;
    panelScrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll bar gets a lane of its own beside the panels, in the
    // column's right margin: on a short screen it then never covers a
    // control, and the panels do not shift when the bar comes and goes.
    panelScrollArea_->verticalScrollBar()->setStyleSheet(readStyleSheet("panelScrollBar.qss"));
    // The bar's sheet is set before this, since it can change the extent measured here. With an
    // extent of 12, the area is 200 + 12 = 212 pixels wide.
    panelScrollArea_->setFixedWidth(kColumnWidth + scrollBarLane(panelScrollArea_));
    panelScrollArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Comes after the frame has its layout, which QScrollArea needs in place to show the widget
    // properly.
    panelScrollArea_->setWidget(panelFrame_);
    return panelScrollArea_;
}

QFrame* MyMainWindow::buildSideFrame() {
    sideFrame_ = new QFrame(this);
    sideFrame_->setFrameStyle(QFrame::StyledPanel);
    sideFrame_->setMinimumHeight(kSideMinimumHeight);
    sideFrame_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* side = new QVBoxLayout(sideFrame_);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(2);

    navPanel = new QWidget(sideFrame_);
    navPanel->setStyleSheet(KvLook::kNavPanel);
    auto* nav = new QVBoxLayout(navPanel);
    nav->setContentsMargins(6, 6, 6, 6);
    nav->setSpacing(0);
    nav->addWidget(navView_);
    side->addWidget(navPanel);

    toolRowFrame_ = new QFrame(sideFrame_);
    toolRowFrame_->setFrameShape(QFrame::NoFrame);
    toolRowFrame_->setFixedSize(kToolRowSize);
    auto* toolRow = new QHBoxLayout(toolRowFrame_);
    toolRow->setContentsMargins(0, 0, 0, 0);
    // Four small buttons and the zoom pair just fill the fixed row with this
    // spacing; the style's default would push the zoom menu out of it.
    toolRow->setSpacing(kToolRowSpacing);
    toolRow->addWidget(undoButton_);
    toolRow->addWidget(redoButton_);
    toolRow->addWidget(marqueeButton_);
    toolRow->addWidget(handButton_);
    // The zoom pair sits flush with the right edge of the panels below.
    toolRow->addStretch();
    // The row takes ownership of zoomLayout, which must not belong to another layout by then.
    toolRow->addLayout(zoomLayout);

    auto* tools = new QVBoxLayout;
    // Has to run before the margins are set: it creates panelScrollArea_, whose scroll bar the
    // next line measures.
    QWidget* column = buildPanelColumn();
    // The lane counts as part of the right margin. An extent of 4 leaves a margin of 2, so both
    // sides have 6 pixels; an extent of 12 would give -6, which the max turns into 0.
    tools->setContentsMargins(kSideMargin, 0, std::max(0, kSideMargin - scrollBarLane(panelScrollArea_)), 0);
    tools->setSpacing(5);
    tools->addWidget(toolRowFrame_);
    // Adds to the layout's own spacing, so the gap between the tool row and the panels is 5 + 10 =
    // 15 pixels.
    tools->addSpacing(10);
    tools->addWidget(column);
    side->addLayout(tools);
    return sideFrame_;
}

void MyMainWindow::assembleLayout() {
    viewFrame_ = new QFrame(this);
    viewFrame_->setFrameStyle(QFrame::StyledPanel);
    viewFrame_->setStyleSheet(KvLook::kPreviewGround);
    viewGrid = new QGridLayout(viewFrame_);
    viewGrid->setContentsMargins(0, 1, 0, 1);
    viewGrid->addWidget(imageView, 0, 0);

    auto* preview = new QVBoxLayout;
    preview->setSpacing(0);
    preview->setAlignment(Qt::AlignLeft);
    preview->addWidget(viewBarFrame);
    preview->addWidget(viewFrame_);

    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(1);
    // The side frame's horizontal policy is Fixed, so extra window width goes to the preview.
    upper->addWidget(buildSideFrame());
    upper->addLayout(preview);

    auto* root = new QVBoxLayout;
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(1);
    root->addLayout(upper);
    root->addWidget(bottomFrame_);
    // The nested layouts have no widget until now. This call makes mainWidget the parent of the
    // widgets they hold directly, such as bottomFrame_ and viewBarFrame, which were made with the
    // window as parent.
    mainWidget->setLayout(root);
}
