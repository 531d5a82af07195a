// The fill group, the tool row above the panel column, COMPUTE MASK and the
// adjustment sliders.
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "ui/my_main_window.h"
#include "ui/widget_style.h"
#include "views/kv_slider.h"

namespace {
const QSize kFillGroupSize(200, 64);
const QSize kToolSize(48, 48);
const QSize kRowButtonSize(22, 22);
const QSize kRowIconSize(17, 17);
const QSize kZoomToggleSize(28, 25);
const QSize kZoomMenuSize(63, 25);
const QSize kComputeSize(200, 40);
const int kComputeFontPx = 13;
const int kCaptionFontPx = 11;
const int kPanelWidth = 200;
const char* const kSliderFormat = "%3.0f";

const char* const kFillHelp =
    "The fill tools allow you to flood fill all of your image or just a portion of your image with the selected "
    "tri-map color. The selected area needs to be an enclosed area.";
const char* const kMarqueeHelp =
    "The Selection tool allows you to select a region of interest to isoloate your work area to the selected area "
    "only. This can speed up the refinement process.";
const char* const kHandHelp =
    "The Hand tool allows you to pan the preview image. You can also pan the preview image by holding down the "
    "spacebar key and moving your mouse, or by using the preview navigator.";

QToolButton* makeFillButton(QWidget* parent, QObject* filter, const char* icon, const QString& tip, const char* key) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFixedSize(kToolSize);
    button->setIconSize(kToolSize);
    button->setIcon(QIcon(QString(":/resources/images/") + icon));
    button->setToolTip(tip);
    button->setShortcut(QKeySequence(key));  // fixed in every language
    button->installEventFilter(filter);
    return button;
}

QToolButton* makeRowButton(QWidget* parent, QObject* filter, const QString& tip, const QString& key,
                           const QString& sheet) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(kRowButtonSize);
    button->setIconSize(kRowIconSize);
    button->setToolTip(tip);
    if (!key.isEmpty()) button->setShortcut(QKeySequence(key));
    button->setStyleSheet(sheet);
    button->installEventFilter(filter);
    return button;
}
}  // namespace

void MyMainWindow::setupFillPanel() {
    fillGroupBox = new QGroupBox(this);
    fillGroupBox->setFixedSize(kFillGroupSize);
    fillGroupBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fillGroupBox->setStyleSheet(KvLook::kWell);
    fillGroupBox->setWhatsThis(tr(kFillHelp));
    keepFillButton = makeFillButton(this, this, "fill-keep-inactive.png", tr("(R) Flood Fill to KEEP"), "R");
    cutFillButton = makeFillButton(this, this, "fill-cut-inactive.png", tr("(T) Flood Fill to CUT"), "T");
    computeFillButton = makeFillButton(this, this, "fill-compute-inactive.png", tr("(Y) Flood fill to COMPUTE"), "Y");
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(keepFillButton);
    row->addWidget(cutFillButton);
    row->addWidget(computeFillButton);
    auto* box = new QVBoxLayout(fillGroupBox);
    box->setContentsMargins(10, 0, 10, 0);
    box->setAlignment(Qt::AlignCenter);
    box->addLayout(row);
}

void MyMainWindow::setupUndoRedo() {
    undoButton = makeRowButton(this, this, tr("(Ctrl-Z) Undo"), tr("Ctrl+Z"), readStyleSheet("undoButton.qss"));
    undoButton->setAutoRaise(true);
    redoButton = makeRowButton(this, this, tr("(Ctrl-Shift-Z) Redo"), tr("Ctrl+Shift+Z"),
                               readStyleSheet("redoButton.qss"));
    redoButton->setAutoRaise(true);
}

void MyMainWindow::setupSelectionTools() {
    marqueeButton = makeRowButton(this, this, tr("(M) Select an area of interest"), tr("M"),
                                  readStyleSheet("marqueeButton.qss"));
    marqueeButton->setCheckable(true);
    marqueeButton->setWhatsThis(tr(kMarqueeHelp));
    handButton = makeRowButton(this, this, tr("(H) Pan the image"), tr("H"), readStyleSheet("handButton.qss"));
    handButton->setCheckable(true);
    handButton->setWhatsThis(tr(kHandHelp));
}

void MyMainWindow::setupZoomTools() {
    zoomMenu = new QMenu(this);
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
    for (const ZoomEntry& entry : entries) {
        auto* action = new QAction(tr(entry.text), this);
        if (entry.key) action->setShortcut(QKeySequence(entry.key));
        connect(action, &QAction::triggered, this, entry.slot);
        zoomMenu->addAction(action);
        *entry.member = action;
    }

    zoomToggleButton = new QToolButton;
    zoomToggleButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    zoomToggleButton->setFixedSize(kZoomToggleSize);
    zoomToggleButton->setAutoRaise(true);
    zoomToggleButton->setToolTip(tr("Toggle Zoom In/Out"));
    zoomToggleButton->setStyleSheet(readStyleSheet("zoomToggleButton.qss"));
    zoomToggleButton->installEventFilter(this);
    connect(zoomToggleButton, &QToolButton::pressed, this, &MyMainWindow::toggleZoom);

    zoomMenuButton = new QToolButton;
    zoomMenuButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    zoomMenuButton->setFixedSize(kZoomMenuSize);
    zoomMenuButton->setAutoRaise(true);
    zoomMenuButton->setToolTip(tr("Zoom Options"));
    zoomMenuButton->setPopupMode(QToolButton::InstantPopup);
    zoomMenuButton->setMenu(zoomMenu);
    zoomMenuButton->setText(zoomText);
    zoomMenuButton->setStyleSheet(readStyleSheet("zoomMenuButton.qss"));
    zoomMenuButton->installEventFilter(this);

    zoomLayout = new QHBoxLayout;
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(0);
    zoomLayout->addWidget(zoomToggleButton);
    zoomLayout->addWidget(zoomMenuButton);
}

KvSlider* MyMainWindow::makeAdjustSlider(const QString& label, const QString& code, int minimum, int maximum,
                                         bool tracking, const QString& tooltip) {
    auto* slider = new KvSlider(this, label, code, minimum, maximum, 0, kSliderFormat, tracking);
    slider->setSliderValue(0);
    slider->installEventFilter(this);
    slider->setToolTip(tooltip);
    return slider;
}

void MyMainWindow::setupAdjustPanel() {
    computeButton = new QToolButton(this);
    computeButton->setFont(pixelFont(kComputeFontPx, true));
    computeButton->setText(tr("COMPUTE MASK"));
    computeButton->setToolTip(tr("(Enter) Compute Mask for the whole image based on current trimap"));
    computeButton->setShortcut(QKeySequence(tr("Return")));
    computeButton->setFixedSize(kComputeSize);
    computeButton->setStyleSheet(readStyleSheet("computeButton.qss"));
    computeButton->installEventFilter(this);

    adjustGroupBox = new QGroupBox(this);
    adjustGroupBox->setFixedWidth(kPanelWidth);
    adjustGroupBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    edgeHardnessSlider = makeAdjustSlider(
        tr("Edge Hardness"), "HRD", -100, 100, true,
        tr("Determines how hard your mask is applied to subject edges in your \nimage. The higher the value the "
           "harder edges will be. The lower the \nvalue the softer (more feathered) edges will be."));
    maskStrengthSlider = makeAdjustSlider(
        tr("Mask Strength"), "SHF", 0, 100, true,
        tr("Determine the brightness of the mask. Increasing this parameter will \ngive you more detail by making "
           "the weaker mask details stronger."));
    recoverySlider = makeAdjustSlider(
        tr("Recovery"), "RCV", 0, 100, false,
        tr("Revives the color of your foreground in weaker or more transparent areas."));
    desaturationSlider = makeAdjustSlider(
        tr("Desaturation"), "DST", 0, 100, false,
        tr("Desaturates the edges of your mask (in weaker or more transparent \nareas) to help with color "
           "contamination and blending."));
    edgeShiftSlider = makeAdjustSlider(tr("Edge Shift"), "THN", -10, 10, true,
                                       tr("Contract or expand the edges of your mask."));

    auto caption = [this](const QString& text) {
        auto* label = new QLabel(text.toUpper(), adjustGroupBox);
        label->setFont(pixelFont(kCaptionFontPx));
        return label;
    };
    auto* upper = new QVBoxLayout;
    upper->setContentsMargins(10, 0, 10, 0);
    upper->setSpacing(4);
    upper->addWidget(caption(tr("Adjustment")), 0, Qt::AlignHCenter);
    upper->addWidget(edgeHardnessSlider);
    upper->addWidget(maskStrengthSlider);
    upper->addWidget(edgeShiftSlider);
    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(10, 0, 10, 0);
    lower->setSpacing(4);
    lower->addWidget(caption(tr("Color")), 0, Qt::AlignHCenter);
    lower->addWidget(recoverySlider);
    lower->addWidget(desaturationSlider);
    auto* box = new QVBoxLayout(adjustGroupBox);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(10);
    box->addLayout(upper);
    box->addLayout(lower);
    adjustGroupBox->hide();
}
