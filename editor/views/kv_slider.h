// A labelled slider: caption, a small edit box for typed values and a
// horizontal slider, holding a double between a minimum and a maximum with a
// default restored by a double-click.
#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;

class KvSlider : public QWidget {
    Q_OBJECT
public:
    KvSlider(QWidget* parent, const QString& caption, const QString& code, double minimum, double maximum,
             double defaultValue, const QString& format, bool tracking);

    // Sets the value from code: clamped, no sliderChanged.
    void setSliderValue(double v);

    // The main window connects to the slider and reads `value` directly.
    QSlider* slider = nullptr;
    QLabel* textLabel = nullptr;
    QLineEdit* valueEdit = nullptr;
    QString code;
    double minValue;
    double maxValue;
    double value;
    double defaultValue;
    QString format;
    bool tracking;
    bool integerDisplay;

signals:
    void sliderChanged(KvSlider* slider);

public slots:
    void setValue(int v);
    void doSliderReleased();
    void doActionTriggered(int action);
    void doValueChanged(const QString& text);
    void doSliderPressed();
    void doEditFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void buildWidgets(const QString& caption);
    void connectWidgets();
    QString displayText(double v) const;
};
