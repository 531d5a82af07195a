// The adjustment panel: each slider reports through its own signal, and the
// values the window reads back are the sliders' own.
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "editor/support/qt_test_registry.h"
#include "ui/adjust_panel.h"
#include "views/kv_slider.h"

namespace {

// Matches on the slider's code and returns the first hit, or null when none has it, so the caller
// must check before use.
KvSlider* sliderCalled(const AdjustPanel& panel, const QString& code) {
    for (KvSlider* s : panel.findChildren<KvSlider*>())
        if (s->code == code) return s;
    return nullptr;
}

}  // namespace

// Qt Test runs eachSliderHasItsSignal once per row of the function with the same name plus _data,
// and each run builds a fresh panel.
class AdjustPanelTest : public QObject {
    Q_OBJECT
private slots:
    void eachSliderHasItsSignal_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("value");
        // Also the position in readBack, so both arrays and these rows must keep one order.
        QTest::addColumn<int>("signalIndex");  // into the spies below
        QTest::newRow("edge hardness") << "HRD" << -40 << 0;
        QTest::newRow("mask strength") << "SHF" << 35 << 1;
        QTest::newRow("edge shift") << "THN" << 7 << 2;
        QTest::newRow("recovery") << "RCV" << 60 << 3;
        QTest::newRow("desaturation") << "DST" << 25 << 4;
    }
    void eachSliderHasItsSignal() {
        QFETCH(QString, code);
        QFETCH(int, value);
        QFETCH(int, signalIndex);
        // Declared before the panel, which holds its address, so it is destroyed after it.
        QObject filter;
        AdjustPanel panel(nullptr, &filter);
        QVERIFY(panel.isHidden());  // until the first compute
        QSignalSpy hardness(&panel, &AdjustPanel::edgeHardnessChanged);
        QSignalSpy strength(&panel, &AdjustPanel::maskStrengthChanged);
        QSignalSpy shift(&panel, &AdjustPanel::edgeShiftChanged);
        QSignalSpy recovery(&panel, &AdjustPanel::recoveryChanged);
        QSignalSpy desaturation(&panel, &AdjustPanel::desaturationChanged);
        QSignalSpy* spies[] = {&hardness, &strength, &shift, &recovery, &desaturation};

        KvSlider* slider = sliderCalled(panel, code);
        QVERIFY(slider);
        // QSlider signals only a changed value, so a row's value must differ from the slider's
        // starting one.
        slider->slider->setValue(value);
        // Checking all five counts also catches a slider wired to a second signal.
        for (int i = 0; i < 5; ++i) QCOMPARE(spies[i]->count(), i == signalIndex ? 1 : 0);
        QCOMPARE(spies[signalIndex]->at(0).at(0).toInt(), value);
        // The zeros at 0 and 2 only hold places: hardness and shift are not read back. The
        // recovery row compares readBack[3] with 60.0.
        const double readBack[] = {0, panel.maskStrength(), 0, panel.recovery(), panel.desaturation()};
        if (signalIndex == 1 || signalIndex >= 3) QCOMPARE(readBack[signalIndex], double(value));
    }
};

KV_QT_TEST(AdjustPanelTest);
#include "adjust_panel_test.moc"
