// The view bar: a view button highlights itself and reports its id, Keep and
// Cut bring up the background button, and each split shows the second row
// and the background button it needs.
#include <QAction>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "editor/support/qt_test_registry.h"
#include "ui/view_bar.h"
#include "ui/widget_style.h"

namespace {
// A shown bar, so the visibility of its buttons can be read.
struct BarFixture {
    // Members are built in declaration order, so window and filter must stand above bar, whose
    // initialiser takes their addresses.
    QWidget window;
    QObject filter;
    ViewBar* bar = new ViewBar(&window, &filter);
    // isVisible() is true only while every ancestor is shown too, so without this call each check
    // that expects a visible button would fail.
    BarFixture() { window.show(); }
};

// Compares the whole style sheet text, so a button with even one extra rule counts as not
// highlighted.
bool highlighted(const QToolButton* b) { return b->styleSheet() == KvLook::kViewButtonSelected; }
}  // namespace

class ViewBarTest : public QObject {
    Q_OBJECT
private slots:
    void startsOnTheTrimap() {
        BarFixture f;
        QCOMPARE(f.bar->checkedView(), 1);
        QVERIFY(highlighted(f.bar->viewButton(1)));
        QCOMPARE(f.bar->checkedSecondView(), -1);
        QVERIFY(highlighted(f.bar->secondViewButton(2)));  // the mode a split's second view gets
        // isHidden() reads the button's own hidden state, so the check does not pass merely
        // because a parent is out of sight.
        QVERIFY(f.bar->secondViewButton(0)->isHidden());
        QVERIFY(f.bar->backgroundButton()->isHidden());
        QCOMPARE(f.bar->splitGroup()->checkedId(), 0);
    }

    // View 1 has no row here because the bar starts on it. Every row therefore changes the view,
    // which lets the test check that button 1 loses its highlight.
    void viewButtonHighlightsAndReports_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("background");
        QTest::newRow("Original") << 0 << false;
        QTest::newRow("Mask") << 2 << false;
        QTest::newRow("Keep") << 3 << true;
        QTest::newRow("Cut") << 4 << true;
    }
    void viewButtonHighlightsAndReports() {
        QFETCH(int, id);
        QFETCH(bool, background);
        BarFixture f;
        QSignalSpy chosen(f.bar, &ViewBar::viewChosen);
        f.bar->chooseView(id);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), id);
        QCOMPARE(f.bar->checkedView(), id);
        QVERIFY(highlighted(f.bar->viewButton(id)));
        QVERIFY(!highlighted(f.bar->viewButton(1)));
        QCOMPARE(f.bar->backgroundButton()->isVisible(), background);
    }

    void splitShowsWhatItNeeds_data() {
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("secondRow");
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("secondChecked");
        const int trimap = int(KvDisplayMode::Trimap), mask = int(KvDisplayMode::Mask), keep = int(KvDisplayMode::Keep),
                  cut = int(KvDisplayMode::Cut);
        // With one view the second mode is ignored: mask is passed, yet no second button counts as
        // checked (-1).
        QTest::newRow("one view on the trimap") << 0 << trimap << mask << false << false << -1;
        QTest::newRow("one view on Cut") << 0 << cut << mask << false << true << -1;
        QTest::newRow("two views, mask beside") << 1 << trimap << mask << true << false << 2;
        // Keep in the second view alone is enough to bring up the background button, though the
        // first view shows the trimap.
        QTest::newRow("two views, keep beside") << 1 << trimap << keep << true << true << 3;
        // Four views need the background button whatever the two modes are; here neither is Keep
        // or Cut. The second row stays hidden, as with one view.
        QTest::newRow("four views") << 2 << trimap << mask << false << true << -1;
    }
    void splitShowsWhatItNeeds() {
        QFETCH(int, split);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, secondRow);
        QFETCH(bool, background);
        QFETCH(int, secondChecked);
        BarFixture f;
        f.bar->showSplit(split, KvDisplayMode(first), KvDisplayMode(second));
        // The button of the current split is the disabled one: for split 1, buttons 0 and 2 are
        // enabled and 1 is not.
        for (int id = 0; id < 3; ++id) QCOMPARE(f.bar->splitButton(id)->isEnabled(), id != split);
        for (int id = 0; id < ViewBar::kViewButtons; ++id)
            QCOMPARE(f.bar->secondViewButton(id)->isVisible(), secondRow);
        QCOMPARE(f.bar->backgroundButton()->isVisible(), background);
        QCOMPARE(f.bar->checkedSecondView(), secondChecked);
    }

    void buttonsAndMenuReportThroughTheBar() {
        BarFixture f;
        QSignalSpy split(f.bar, &ViewBar::splitChosen);
        QSignalSpy second(f.bar, &ViewBar::secondViewChosen);
        QSignalSpy checker(f.bar, &ViewBar::checkerBackgroundChosen);
        // click() does nothing on a disabled button, so this relies on the bar starting at split
        // 0, which leaves button 2 enabled.
        f.bar->splitButton(2)->click();
        f.bar->secondViewButton(4)->click();
        f.bar->checkerAction()->trigger();
        QCOMPARE(split.count(), 1);
        QCOMPARE(split.at(0).at(0).toInt(), 2);
        QCOMPARE(second.count(), 1);
        QCOMPARE(second.at(0).at(0).toInt(), 4);
        QVERIFY(highlighted(f.bar->secondViewButton(4)));
        // Button 2 is highlighted from the start, so this proves that the highlight moved to 4 and
        // was not just added there.
        QVERIFY(!highlighted(f.bar->secondViewButton(2)));
        QCOMPARE(checker.count(), 1);
    }
};

KV_QT_TEST(ViewBarTest);
#include "view_bar_test.moc"
