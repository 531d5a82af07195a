// The labelled slider: what typed values become, the two display formats,
// the default on double-click, the slider's own actions and the wheel.
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "editor/support/qt_test_registry.h"
#include "mouse.h"
#include "views/kv_slider.h"

namespace {

// The slider runs from 0 to 100 with 30 as its default. It has no parent, so the caller owns it;
// the tests hold it in a unique_ptr.
KvSlider* percentSlider(const QString& format = "%3.0f") {
    return new KvSlider(nullptr, "Recovery", "RCV", 0, 100, 30, format, true);
}

}  // namespace

// Qt runs each test slot once for every row of the matching _data slot, and each row builds a
// slider of its own, so no state passes between rows.
class KvSliderTest : public QObject {
    Q_OBJECT
private slots:
    void typedValues_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("position");
        QTest::newRow("above the maximum") << "250" << 100.0 << "100" << 100;
        QTest::newRow("below the minimum") << "-5" << 0.0 << "0" << 0;
        QTest::newRow("inside") << "40" << 40.0 << "40" << 40;
        QTest::newRow("letters read as 0") << "ab" << 0.0 << "0" << 0;
    }
    void typedValues() {
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QFETCH(int, position);
        std::unique_ptr<KvSlider> s(percentSlider());
        // 55 is not the expected result of any row, so a slider that ignored the typing would
        // fail.
        s->setSliderValue(55);
        QSignalSpy changed(s.get(), &KvSlider::sliderChanged);
        // Typed keys are added to the text already there, so without this "40" would not stand
        // alone in the box.
        s->valueEdit->clear();
        QTest::keyClicks(s->valueEdit, typed);
        // Return is what clamps: "250" becomes 100 in the value, the box and the slider position
        // alike.
        QTest::keyClick(s->valueEdit, Qt::Key_Return);
        QCOMPARE(s->value, value);
        QCOMPARE(s->valueEdit->text(), shown);
        QCOMPARE(s->slider->value(), position);
        // The exact number of signals is left open, because the value already follows the typing
        // before Return is pressed.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(changed.at(0).at(0).value<KvSlider*>(), s.get());
    }

    // Until Return is pressed the value may lie outside the range: here 250 with a maximum of 100.
    // Code that reads the value in the middle of typing has to allow for that.
    void valueFollowsTypingUnclamped() {
        std::unique_ptr<KvSlider> s(percentSlider());
        s->valueEdit->clear();
        QTest::keyClicks(s->valueEdit, "250");
        QCOMPARE(s->value, 250.0);
    }

    // The format picks one of two displays and is not applied as printf would: "%3.1f" and "%d"
    // both show 25 with two decimals, and only "%3.0f" shows it whole.
    void displayFormats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole numbers") << "%3.0f"
                                       << "25";
        QTest::newRow("two decimals") << "%3.1f"
                                      << "25.00";
        QTest::newRow("short format") << "%d"
                                      << "25.00";
        QTest::newRow("hundred with decimals") << "%5.2f"
                                               << "25.00";
    }
    void displayFormats() {
        QFETCH(QString, format);
        QFETCH(QString, shown);
        std::unique_ptr<KvSlider> s(percentSlider(format));
        // The box stays blank after construction, even though a default was given; setValue is
        // what fills it.
        QVERIFY(s->valueEdit->text().isEmpty());
        s->setValue(25);
        QCOMPARE(s->valueEdit->text(), shown);
        QCOMPARE(s->value, 25.0);
    }

    // 140 is cut to 100. The inner QSlider still reports its one move, but sliderChanged stays
    // silent, so setting a value from code does not reach its listeners.
    void setSliderValueClampsWithoutSignal() {
        std::unique_ptr<KvSlider> s(percentSlider());
        QSignalSpy changed(s.get(), &KvSlider::sliderChanged);
        QSignalSpy moved(s->slider, &QSlider::valueChanged);
        s->setSliderValue(140);
        QCOMPARE(s->value, 100.0);
        QCOMPARE(s->slider->value(), 100);
        QCOMPARE(moved.count(), 1);
        QVERIFY(changed.isEmpty());
    }

    void doubleClickRestoresTheDefault() {
        std::unique_ptr<KvSlider> s(percentSlider());
        // The free point below is worked out from the edit box's geometry, which needs a laid-out,
        // visible widget.
        s->resize(200, 60);
        s->show();
        s->setSliderValue(80);
        QSignalSpy changed(s.get(), &KvSlider::sliderChanged);
        // Between the caption and the edit box: the composite itself.
        const QPoint free(s->valueEdit->geometry().left() - 10, s->valueEdit->geometry().center().y());
        // sendMouse bypasses hit testing, so this makes sure that a real double-click at the point
        // would reach the composite and not a child.
        QVERIFY(s->childAt(free) == nullptr);
        sendMouse(s.get(), QEvent::MouseButtonDblClick, free, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(s->value, 30.0);
        QCOMPARE(s->slider->value(), 30);
        QCOMPARE(changed.count(), 1);
    }

    // Every row starts from 50, so 60 shows a page step of 10 and 49 a single step of 1.
    void sliderActions_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("emitted");
        QTest::newRow("to minimum") << int(QAbstractSlider::SliderToMinimum) << 0.0 << 1;
        QTest::newRow("to maximum") << int(QAbstractSlider::SliderToMaximum) << 100.0 << 1;
        QTest::newRow("page up") << int(QAbstractSlider::SliderPageStepAdd) << 60.0 << 1;
        QTest::newRow("single down") << int(QAbstractSlider::SliderSingleStepSub) << 49.0 << 1;
        QTest::newRow("move: nothing") << int(QAbstractSlider::SliderMove) << 50.0 << 0;
    }
    void sliderActions() {
        QFETCH(int, action);
        QFETCH(double, value);
        QFETCH(int, emitted);
        std::unique_ptr<KvSlider> s(percentSlider());
        s->setSliderValue(50);
        QSignalSpy changed(s.get(), &KvSlider::sliderChanged);
        // Listeners of sliderChanged read the new value.
        double seen = -1;
        // The lambda runs inside the emit, so it sees the new value only if the value is stored
        // before the signal goes out. The initial -1 lies outside the range and cannot pass for a
        // result.
        connect(s.get(), &KvSlider::sliderChanged, [&](KvSlider* from) { seen = from->value; });
        s->slider->triggerAction(QAbstractSlider::SliderAction(action));
        QCOMPARE(changed.count(), emitted);
        QCOMPARE(s->value, value);
        if (emitted) QCOMPARE(seen, value);
    }

    void wheelIsSwallowed() {
        std::unique_ptr<KvSlider> s(percentSlider());
        s->setSliderValue(50);
        // An angle delta of 120 is one notch of a common wheel, enough to move a plain QSlider.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s->slider, &wheel);
        QCOMPARE(s->slider->value(), 50);
        QCOMPARE(s->value, 50.0);
    }
};

KV_QT_TEST(KvSliderTest);
#include "kv_slider_test.moc"
