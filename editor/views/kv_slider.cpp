/*
 * Keeps one double in step with a slider and an edit box and tells listeners when the user has
 * changed it. Slider signals and typed text both write value, and the other widget then follows;
 * slider positions are ints, so values reach the slider truncated. sliderChanged goes out once a
 * user action is complete: a released drag, a key or page step, a finished edit or a double-click.
 * During a drag or while typing, value already moves but sliderChanged is held back.
 */
#include "views/kv_slider.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kFontPixelSize = 11;
constexpr int kEditHeight = 12;
constexpr int kEditMaxChars = 4;
// Two decimals need more room than whole numbers: "100.00".
constexpr int kEditMaxCharsDecimals = 6;
constexpr int kEditMaxWidth = 30;
constexpr int kLayoutSpacing = 1;
// Only this character of the format matters: "%3.0f" shows whole numbers.
constexpr int kFormatPrecisionIndex = 3;
constexpr int kDecimals = 2;
constexpr int kClampedDigits = 6;

// Reads the digit after the point: "%3.0f" has 0 there and "%3.2f" has 2. A format of three
// characters or fewer counts as one with decimals.
bool formatShowsIntegers(const QString& format) {
    return format.size() > kFormatPrecisionIndex && format.at(kFormatPrecisionIndex) == QLatin1Char('0');
}

}  // namespace

KvSlider::KvSlider(QWidget* parent, const QString& caption, const QString& sliderCode, double minimum, double maximum,
                   double defaultVal, const QString& displayFormat, bool track)
    : QWidget(parent),
      code(sliderCode),
      minValue(minimum),
      maxValue(maximum),
      value(defaultVal),
      defaultValue(defaultVal),
      format(displayFormat),
      tracking(track),
      integerDisplay(formatShowsIntegers(displayFormat)) {
    // Connecting comes after building: setRange can push the slider from 0 up to a higher minimum
    // and emit valueChanged, and setValue would then write to an edit box that does not exist yet.
    buildWidgets(caption);
    connectWidgets();
    slider->installEventFilter(this);
}

void KvSlider::buildWidgets(const QString& caption) {
    QFont font;
    font.setPixelSize(kFontPixelSize);
    if (objectName().isEmpty()) setObjectName("KvSlider");

    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(int(minValue), int(maxValue));
    slider->setTracking(tracking);

    textLabel = new QLabel(caption, this);
    textLabel->setFont(font);
    textLabel->setBuddy(slider);

    valueEdit = new QLineEdit(this);
    valueEdit->setFont(font);
    valueEdit->setFixedHeight(kEditHeight);
    // QLineEdit also cuts text set from code to this length, so the limit has to fit what
    // displayText produces.
    valueEdit->setMaxLength(integerDisplay ? kEditMaxChars : kEditMaxCharsDecimals);
    valueEdit->setMaximumWidth(kEditMaxWidth);
    valueEdit->setAlignment(Qt::AlignRight);
    valueEdit->setFrame(false);
    valueEdit->setFocusPolicy(Qt::StrongFocus);

    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(textLabel);
    captionRow->addStretch();
    captionRow->addWidget(valueEdit);
    auto* column = new QVBoxLayout;
    column->setSpacing(kLayoutSpacing);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(captionRow);
    column->addWidget(slider);
    setLayout(column);
}

void KvSlider::connectWidgets() {
    connect(slider, &QSlider::valueChanged, this, &KvSlider::setValue);
    // With tracking off, valueChanged waits for the release; sliderMoved keeps value and the edit
    // box following the drag, so value is current when sliderReleased arrives.
    connect(slider, &QSlider::sliderMoved, this, &KvSlider::setValue);
    connect(slider, &QSlider::sliderReleased, this, &KvSlider::doSliderReleased);
    connect(slider, &QSlider::actionTriggered, this, &KvSlider::doActionTriggered);
    // textEdited reports typing but not setText, so text written by setValue does not come back as
    // input.
    connect(valueEdit, &QLineEdit::textEdited, this, &KvSlider::doValueChanged);
    connect(valueEdit, &QLineEdit::editingFinished, this, &KvSlider::doEditFinished);
}

// The cast cuts towards zero: 2.9 shows as "2" in whole-number display and as "2.90" otherwise.
QString KvSlider::displayText(double v) const {
    return integerDisplay ? QString::number(int(v)) : QString::number(v, 'f', kDecimals);
}

void KvSlider::setValue(int v) {
    value = v;
    valueEdit->setText(displayText(value));
}

void KvSlider::setSliderValue(double v) {
    value = std::clamp(v, minValue, maxValue);
    slider->setValue(int(v));
    valueEdit->setText(displayText(value));
}

void KvSlider::doSliderReleased() { emit sliderChanged(this); }

// The slider announces an action before it applies the new value: its
// position already holds it, so listeners of sliderChanged read the new one.
void KvSlider::doActionTriggered(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub: setValue(slider->sliderPosition()); break;
    case QAbstractSlider::SliderToMinimum: setValue(int(minValue)); break;
    case QAbstractSlider::SliderToMaximum: setValue(int(maxValue)); break;
    // Drags arrive as SliderMove and are left to sliderMoved and sliderReleased.
    default: return;
    }
    emit sliderChanged(this);
}

// Typed text is taken unclamped, since a half-typed number may still be out of range. Text that is
// no number, such as an emptied box, gives 0.
void KvSlider::doValueChanged(const QString& text) { value = text.toDouble(); }

void KvSlider::doSliderPressed() {}

void KvSlider::doEditFinished() {
    // With limits 5 to 100, an emptied box arrives as 0 and becomes 5, and 250 becomes 100.
    if (value > maxValue) {
        value = maxValue;
        valueEdit->setText(QString::number(value, 'g', kClampedDigits));
    }
    if (minValue > value) {
        value = minValue;
        valueEdit->setText(QString::number(value, 'g', kClampedDigits));
    }
    slider->setValue(int(value));
    emit sliderChanged(this);
}

// The wheel would change a setting while the user scrolls the panel.
bool KvSlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slider && event->type() == QEvent::Wheel) return true;
    return QWidget::eventFilter(watched, event);
}

void KvSlider::mouseDoubleClickEvent(QMouseEvent*) {
    // Setting the value from code stays silent, so the reset has to announce itself.
    setSliderValue(defaultValue);
    emit sliderChanged(this);
}
