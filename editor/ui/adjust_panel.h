// The adjustment panel of the panel column: Edge Hardness, Mask Strength and
// Edge Shift over the mask, Recovery and Desaturation over the colours. It
// stays hidden until the first compute; the window places it and listens to
// its signals.
#pragma once
#include <QGroupBox>

class KvSlider;

class AdjustPanel : public QGroupBox {
    Q_OBJECT
public:
    // hoverFilter: the object that shows each control's tooltip as a hint.
    AdjustPanel(QWidget* parent, QObject* hoverFilter);

    double maskStrength() const;
    double recovery() const;
    double desaturation() const;

signals:
    // Each slider's inner slider value as it changes.
    void edgeHardnessChanged(int value);
    void maskStrengthChanged(int value);
    void edgeShiftChanged(int value);
    void recoveryChanged(int value);
    void desaturationChanged(int value);

private:
    KvSlider* makeSlider(const QString& label, const QString& code, int minimum, int maximum, bool tracking,
                         const QString& tooltip);
    void layOut();

    QObject* hoverFilter_;
    KvSlider* edgeHardnessSlider = nullptr;
    KvSlider* maskStrengthSlider = nullptr;
    KvSlider* edgeShiftSlider = nullptr;
    KvSlider* recoverySlider = nullptr;
    KvSlider* desaturationSlider = nullptr;
};
