// The window's use of the settings and its reactions to marking: the
// background colour read at start and chosen or reset by its commands, the
// cached keys read again after the Preferences dialog, the switch from the
// Original view to the Trimap view after a stroke or a fill, and selections
// taken only while the marquee tool is active. Driven through the window's
// widgets, keys and dialogs; results read from the image model and the
// settings.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "binding/kv_im_proc.h"
#include "editor/support/fake_engine_window.h"
#include "editor/support/modal_answer.h"
#include "editor/support/qt_test_registry.h"
#include "editor/views/mouse.h"
#include "model/kv_image_data.h"
#include "ui/brush_panel.h"
#include "ui/my_main_window.h"
#include "ui/tool_buttons.h"
#include "ui/view_bar.h"
#include "views/image_view.h"
#include "views/kv_image.h"

namespace {

const int kSide = 300;

struct ShownWindow : FakeEngineWindow {
    ShownWindow() : FakeEngineWindow(kSide, kSide) {
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }
    MyMainWindow& w() { return *window; }
    KvImage* firstView() { return window->views()[0]->paintView; }
    // The key to the window, active again after an earlier dialog.
    void pressCtrlB() {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        QTest::keyClick(window.get(), Qt::Key_B, Qt::ControlModifier);
    }
    QColor modelBackground() {
        const uchar* c = window->imageData()->backgroundColour;
        return QColor(c[0], c[1], c[2]);
    }
};

// Answers the colour dialog that the next command opens: a colour, or Cancel.
void answerColourDialog(const QColor& colour) {
    answerNextModal([colour](QWidget* dialog) {
        auto* d = qobject_cast<QColorDialog*>(dialog);
        QVERIFY(d);
        if (colour.isValid()) {
            d->setCurrentColor(colour);
            d->accept();
        } else {
            d->reject();
        }
    });
}

QCheckBox* boxWithText(QWidget* dialog, const QString& text) {
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == text) return box;
    return nullptr;
}

// A stroke across the middle of the first view with the current brush.
void strokeAcross(KvImage* view) {
    const QPoint from = view->pictureToWidget(QPoint(kSide / 3, kSide / 2));
    const QPoint to = view->pictureToWidget(QPoint(2 * kSide / 3, kSide / 2));
    press(view, from);
    drag(view, (from + to) / 2);
    drag(view, to);
    release(view, to);
}

}  // namespace

class MainWindowSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QSettings().setValue("KV_SHOW_FIRST_TIME_UI", true); }
    void cleanupTestCase() { QSettings().remove("KV_SHOW_FIRST_TIME_UI"); }
    void cleanup() {
        disarmModalAnswer();
        QSettings s;
        for (const char* key :
             {"USE_CHECKERBOARD", "BG_COLOR", "ENABLE_STICKYMODE", "ENABLE_HQCOMP", "ENABLE_BRUSH_ON_ORIGINAL"})
            s.remove(key);
    }

    void backgroundReadAtStart_data() {
        QTest::addColumn<QVariant>("useCheckerboard");
        QTest::addColumn<QVariant>("bgColor");
        QTest::addColumn<bool>("checkerboard");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("no keys") << QVariant() << QVariant() << true << QColor(100, 100, 100);
        QTest::newRow("checkerboard keeps the default colour")
            << QVariant(true) << QVariant(QColor(10, 20, 30)) << true << QColor(100, 100, 100);
        QTest::newRow("a colour") << QVariant(false) << QVariant(QColor(10, 20, 30)) << false << QColor(10, 20, 30);
        QTest::newRow("no colour stored") << QVariant(false) << QVariant() << false << QColor(100, 100, 100);
        QTest::newRow("not a colour is black")
            << QVariant(false) << QVariant(QString("pink-ish")) << false << QColor(0, 0, 0);
    }
    void backgroundReadAtStart() {
        QFETCH(QVariant, useCheckerboard);
        QFETCH(QVariant, bgColor);
        QFETCH(bool, checkerboard);
        QFETCH(QColor, colour);
        {
            QSettings s;
            if (useCheckerboard.isValid()) s.setValue("USE_CHECKERBOARD", useCheckerboard);
            if (bgColor.isValid()) s.setValue("BG_COLOR", bgColor);
        }
        ShownWindow f;
        QCOMPARE(bool(f.w().imageData()->checkerboard), checkerboard);
        QCOMPARE(f.modelBackground(), colour);
    }

    // Ctrl+B: the chosen colour goes to the model and the settings; the
    // views are redrawn only when one shows Keep or Cut; a cancelled dialog
    // changes nothing.
    void chooseBackgroundColour() {
        QSettings().setValue("USE_CHECKERBOARD", true);
        ShownWindow f;
        QSignalSpy updates(&f.w(), &MyMainWindow::requestUpdate);
        answerColourDialog(QColor(200, 50, 25));
        f.pressCtrlB();
        QCOMPARE(f.modelBackground(), QColor(200, 50, 25));
        QVERIFY(!f.w().imageData()->checkerboard);
        QCOMPARE(QSettings().value("BG_COLOR").value<QColor>(), QColor(200, 50, 25));
        QCOMPARE(QSettings().value("USE_CHECKERBOARD").toBool(), false);
        QCOMPARE(updates.count(), 0);  // only the Trimap view is shown

        f.w().viewBar()->viewButton(3)->click();
        updates.clear();
        answerColourDialog(QColor(5, 6, 7));
        f.pressCtrlB();
        QCOMPARE(f.modelBackground(), QColor(5, 6, 7));
        QCOMPARE(updates.count(), 1);

        updates.clear();
        answerColourDialog(QColor());
        f.pressCtrlB();
        QCOMPARE(f.modelBackground(), QColor(5, 6, 7));
        QCOMPARE(QSettings().value("BG_COLOR").value<QColor>(), QColor(5, 6, 7));
        QCOMPARE(updates.count(), 0);
    }

    // "Use Checker background": the checkerboard again, stored; the last
    // colour stays stored for a later start.
    void resetToTheCheckerboard() {
        QSettings().setValue("USE_CHECKERBOARD", false);
        QSettings().setValue("BG_COLOR", QColor(10, 20, 30));
        ShownWindow f;
        f.w().viewBar()->viewButton(3)->click();
        QSignalSpy updates(&f.w(), &MyMainWindow::requestUpdate);
        f.w().viewBar()->checkerAction()->trigger();
        QVERIFY(f.w().imageData()->checkerboard);
        QCOMPARE(QSettings().value("USE_CHECKERBOARD").toBool(), true);
        QCOMPARE(QSettings().value("BG_COLOR").value<QColor>(), QColor(10, 20, 30));
        QCOMPARE(updates.count(), 1);
    }

    // Whatever closes the Preferences dialog, the window reads the
    // high-quality and sticky keys again.
    void preferencesAreReadAgainWhenTheDialogCloses_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void preferencesAreReadAgainWhenTheDialogCloses() {
        QFETCH(bool, ok);
        ShownWindow f;
        f.w().viewBar()->splitButton(1)->click();
        KvImProc& proc = *f.engine;
        QCOMPARE(int(proc.highQuality), 1);
        QVERIFY(!f.firstView()->sticky);
        answerNextModal([ok](QWidget* dialog) {
            // Another part of the program changed the high-quality key
            // meanwhile; the dialog's own box sets the sticky one.
            QSettings().setValue("ENABLE_HQCOMP", false);
            if (!ok) QSettings().setValue("ENABLE_STICKYMODE", 1);
            QCheckBox* sticky = boxWithText(dialog, "Enable Sticky Mode for f/b brushes");
            QVERIFY(sticky);
            sticky->setChecked(true);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        f.w().preferencesAct()->trigger();
        QCOMPARE(int(proc.highQuality), 0);
        for (int i = 0; i < f.w().viewCount(); ++i) QVERIFY(f.w().views()[i]->paintView->sticky);
    }

    // A stroke on the Original view, with one view shown, switches it to the
    // Trimap view unless brushing on the original is enabled; with two views
    // it stays.
    void strokeOnTheOriginalViewSwitchesToTrimap_data() {
        QTest::addColumn<int>("brushOnOriginal");
        QTest::addColumn<bool>("twoViews");
        QTest::addColumn<bool>("switches");
        QTest::newRow("one view") << 0 << false << true;
        QTest::newRow("brush on original") << 1 << false << false;
        QTest::newRow("two views") << 0 << true << false;
    }
    void strokeOnTheOriginalViewSwitchesToTrimap() {
        QFETCH(int, brushOnOriginal);
        QFETCH(bool, twoViews);
        QFETCH(bool, switches);
        QSettings().setValue("ENABLE_BRUSH_ON_ORIGINAL", brushOnOriginal);
        ShownWindow f;
        if (twoViews) f.w().viewBar()->splitButton(1)->click();
        f.w().viewBar()->viewButton(0)->click();
        QCOMPARE(f.w().viewModes()[0], KvDisplayMode::Original);
        f.w().brushPanel()->brushButton(KvToolButton::KeepBrush)->click();
        QSignalSpy modes(&f.w(), &MyMainWindow::modeChange);
        strokeAcross(f.firstView());
        QCOMPARE(f.w().viewModes()[0], switches ? KvDisplayMode::Trimap : KvDisplayMode::Original);
        QCOMPARE(f.w().viewBar()->viewButton(1)->isChecked(), switches);
        QCOMPARE(f.w().viewBar()->viewGroup()->checkedButton(),
                 switches ? f.w().viewBar()->viewButton(1) : f.w().viewBar()->viewButton(0));
        QCOMPARE(modes.count(), switches ? 1 : 0);
    }

    // A fill on an Original first view switches it in every case, even with
    // brushing on the original enabled and two views shown.
    void fillOnTheOriginalViewAlwaysSwitches() {
        QSettings().setValue("ENABLE_BRUSH_ON_ORIGINAL", 1);
        ShownWindow f;
        f.w().viewBar()->splitButton(1)->click();
        f.w().viewBar()->viewButton(0)->click();
        f.w().toolButtonGroup()->button(int(KvToolButton::CutFill))->click();
        QCOMPARE(f.w().currentTool(), KvToolButton::CutFill);
        click(f.firstView(), f.firstView()->pictureToWidget(QPoint(kSide / 2, kSide / 2)));
        QCOMPARE(f.w().viewModes()[0], KvDisplayMode::Trimap);
        QVERIFY(f.w().viewBar()->viewButton(1)->isChecked());
    }

    // A drag of a rectangle becomes the model's region only while the
    // marquee tool is active.
    void selectionsOnlyWithTheMarquee() {
        ShownWindow f;
        KvImage* view = f.firstView();
        const QRect before = f.w().imageData()->roi;
        auto dragRectangle = [view] {
            const QPoint a = view->pictureToWidget(QPoint(40, 50)), b = view->pictureToWidget(QPoint(160, 170));
            press(view, a);
            drag(view, (a + b) / 2);
            drag(view, b);
            release(view, b);
        };
        f.w().handButton()->click();
        dragRectangle();
        QCOMPARE(f.w().imageData()->roi, before);
        QVERIFY(!view->selection.isValid());

        // A view that reports a selection while another tool is active: ignored.
        QRect reported(10, 10, 50, 50);
        emit view->setRoi(reported);
        QCOMPARE(f.w().imageData()->roi, before);

        f.w().marqueeButton()->click();
        dragRectangle();
        const QRect taken = f.w().imageData()->roi;
        QVERIFY(taken.isValid());
        QVERIFY(taken.contains(QPoint(100, 110)));
        QCOMPARE(view->selection, taken);
    }
};

KV_QT_TEST(MainWindowSettingsTest);
#include "main_window_settings_test.moc"
