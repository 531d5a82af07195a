/*
 * Builds five sliders that start at 0 and passes their movements on as the panel's own signals.
 * The constructor makes the sliders, connects them, lays them out and ends with the panel hidden.
 * Nothing is computed here: a listener reacts to the signals and can read three of the values back
 * as doubles.
 */
#include "ui/adjust_panel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>

#include "ui/widget_style.h"
#include "views/kv_slider.h"

namespace {
const int kPanelWidth = 200;
const int kCaptionFontPx = 11;
// A printf format: no decimals, padded to three characters, so 7 gets two leading spaces while
// -100 takes four characters.
const char* const kSliderFormat = "%3.0f";

// The panel's texts keep the window's translation context.
QString windowText(const char* text) { return QCoreApplication::translate("MyMainWindow", text); }
}  // namespace

AdjustPanel::AdjustPanel(QWidget* parent, QObject* hoverFilter) : QGroupBox(parent), hoverFilter_(hoverFilter) {
    setFixedWidth(kPanelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The English text, line breaks included, is also the key of the translation: changing a
    // character here loses the translated tip. The three mask sliders ask for tracking, the two
    // colour sliders do not.
    edgeHardnessSlider = makeSlider(
        windowText("Edge Hardness"), "HRD", -100, 100, true,
        windowText(
            "Determines how hard your mask is applied to subject edges in your \nimage. The higher the value the "
            "harder edges will be. The lower the \nvalue the softer (more feathered) edges will be."));
    maskStrengthSlider = makeSlider(
        windowText("Mask Strength"), "SHF", 0, 100, true,
        windowText(
            "Determine the brightness of the mask. Increasing this parameter will \ngive you more detail by making "
            "the weaker mask details stronger."));
    recoverySlider =
        makeSlider(windowText("Recovery"), "RCV", 0, 100, false,
                   windowText("Revives the color of your foreground in weaker or more transparent areas."));
    desaturationSlider = makeSlider(
        windowText("Desaturation"), "DST", 0, 100, false,
        windowText("Desaturates the edges of your mask (in weaker or more transparent \nareas) to help with color "
                   "contamination and blending."));
    edgeShiftSlider = makeSlider(windowText("Edge Shift"), "THN", -10, 10, true,
                                 windowText("Contract or expand the edges of your mask."));

    // Signal to signal, with no slot between. The connections come after makeSlider has set the
    // start value, so that reset does not reach the panel's listeners.
    connect(edgeHardnessSlider->slider, &QSlider::valueChanged, this, &AdjustPanel::edgeHardnessChanged);
    connect(maskStrengthSlider->slider, &QSlider::valueChanged, this, &AdjustPanel::maskStrengthChanged);
    connect(edgeShiftSlider->slider, &QSlider::valueChanged, this, &AdjustPanel::edgeShiftChanged);
    connect(recoverySlider->slider, &QSlider::valueChanged, this, &AdjustPanel::recoveryChanged);
    connect(desaturationSlider->slider, &QSlider::valueChanged, this, &AdjustPanel::desaturationChanged);
    layOut();
    hide();
}

// Edge Hardness and Edge Shift have no getter: their values leave the panel through their signals
// alone.
double AdjustPanel::maskStrength() const { return maskStrengthSlider->value; }
double AdjustPanel::recovery() const { return recoverySlider->value; }
double AdjustPanel::desaturation() const { return desaturationSlider->value; }

KvSlider* AdjustPanel::makeSlider(const QString& label, const QString& code, int minimum, int maximum, bool tracking,
                                  const QString& tooltip) {
    auto* slider = new KvSlider(this, label, code, minimum, maximum, 0, kSliderFormat, tracking);
    slider->setSliderValue(0);
    slider->installEventFilter(hoverFilter_);
    slider->setToolTip(tooltip);
    return slider;
}

// The mask's three sliders under "ADJUSTMENT", the colours' two under "COLOR".
void AdjustPanel::layOut() {
    auto caption = [this](const QString& text) {
        // Upper case is applied after translation, so the lookup still uses the mixed-case text.
        auto* label = new QLabel(text.toUpper(), this);
        label->setFont(pixelFont(kCaptionFontPx));
        return label;
    };
    auto* upper = new QVBoxLayout;
    upper->setContentsMargins(10, 0, 10, 0);
    upper->setSpacing(4);
    upper->addWidget(caption(windowText("Adjustment")), 0, Qt::AlignHCenter);
    upper->addWidget(edgeHardnessSlider);
    upper->addWidget(maskStrengthSlider);
    upper->addWidget(edgeShiftSlider);
    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(10, 0, 10, 0);
    lower->setSpacing(4);
    lower->addWidget(caption(windowText("Color")), 0, Qt::AlignHCenter);
    lower->addWidget(recoverySlider);
    lower->addWidget(desaturationSlider);
    // The outer and inner side margins take 10 pixels each, so of the panel's 200 at most 160 are
    // left for a slider.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(10);
    box->addLayout(upper);
    box->addLayout(lower);
}
