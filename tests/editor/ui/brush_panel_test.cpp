// The brush panel: a tab shows its page and picks that page's brush, a brush
// key first turns to the brush's page, the Magic Brush row reports its switch,
// and the sliders report through the panel's own signals.
#include <QButtonGroup>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "editor/support/qt_test_registry.h"
#include "ui/brush_panel.h"
#include "views/kv_slider.h"

namespace {
// The panel with its brushes in a tool group of their own, as the window files them.
struct PanelFixture {
    // Member order matters: the filter exists before the panel that takes its address, and the
    // group exists before the constructor body hands it to joinToolGroup.
    QObject filter;
    BrushPanel panel{nullptr, &filter};
    QButtonGroup tools;
    PanelFixture() {
        // With an exclusive group, checking one brush unchecks the last, so checkedId() names the
        // single current tool.
        tools.setExclusive(true);
        panel.joinToolGroup(tools);
    }
};
}  // namespace

// Each test builds its own PanelFixture, so no page, brush or size carries over from one case to
// the next.
class BrushPanelTest : public QObject {
    Q_OBJECT
private slots:
    void startsOnTheComputeBrush() {
        PanelFixture f;
        QCOMPARE(f.panel.currentPage(), 0);
        // Tab ids equal page indexes, which lets the tests compare both with the same number.
        QCOMPARE(f.panel.tabGroup()->checkedId(), 0);
        QCOMPARE(f.tools.checkedId(), int(KvToolButton::ComputeBrush));
        QVERIFY(f.panel.magicBrushRow()->isHidden());
        QVERIFY(!f.panel.magicBrushOn());
        QCOMPARE(f.panel.brushSize(), 10.0);
        QCOMPARE(f.panel.colourRange(), 10.0);
    }

    void tabPicksItsPagesBrush_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("tool");
        QTest::newRow("Color Range") << 1 << int(KvToolButton::ForegroundRangeBrush);
        QTest::newRow("Transparency") << 2 << int(KvToolButton::DualColourBrush);
        QTest::newRow("Primary") << 0 << int(KvToolButton::ComputeBrush);
    }
    void tabPicksItsPagesBrush() {
        QFETCH(int, tab);
        QFETCH(int, tool);
        PanelFixture f;
        // Moves off the compute brush first. Otherwise the Primary row, which clicks the tab
        // already open, would find its expected brush checked from the start. The spy is made
        // afterwards so that this click is not counted.
        f.panel.brushButton(KvToolButton::KeepBrush)->click();
        QSignalSpy picked(&f.tools, &QButtonGroup::idClicked);
        f.panel.tab(tab)->click();
        QCOMPARE(f.panel.currentPage(), tab);
        QCOMPARE(f.tools.checkedId(), tool);
        // QButtonGroup emits idClicked for a click but not for setChecked, so this shows the tab
        // clicks the brush, and does so once. Listeners to the group therefore learn of the
        // change.
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toInt(), tool);
    }

    void chosenBrushTurnsToItsPage_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("page");
        QTest::newRow("keep") << int(KvToolButton::KeepBrush) << 0;
        QTest::newRow("background range") << int(KvToolButton::BackgroundRangeBrush) << 1;
        QTest::newRow("dual colour") << int(KvToolButton::DualColourBrush) << 2;
    }
    void chosenBrushTurnsToItsPage() {
        QFETCH(int, tool);
        QFETCH(int, page);
        PanelFixture f;
        // Dual colour, on page 2, starts from tab 1; keep and background range, on pages 0 and 1,
        // start from tab 2. The page therefore has to change in every row.
        f.panel.tab(page == 2 ? 1 : 2)->click();  // start on another page
        f.panel.chooseBrush(static_cast<KvToolButton>(tool));
        QCOMPARE(f.panel.currentPage(), page);
        QCOMPARE(f.tools.checkedId(), tool);
        // The checked tab must follow the page, since chooseBrush turns it without a click on a
        // tab.
        QCOMPARE(f.panel.tabGroup()->checkedId(), page);
    }

    void magicBrushReportsItsSwitch() {
        PanelFixture f;
        f.panel.show();  // only a shown row is switched off and hidden
        QSignalSpy toggled(&f.panel, &BrushPanel::magicBrushToggled);
        f.panel.hideMagicBrush();  // hidden already: nothing to switch
        QCOMPARE(toggled.count(), 0);
        f.panel.showMagicBrush();
        QVERIFY(!f.panel.magicBrushRow()->isHidden());
        QVERIFY(f.panel.magicBrushOn());
        f.panel.hideMagicBrush();
        QVERIFY(f.panel.magicBrushRow()->isHidden());
        QVERIFY(!f.panel.magicBrushOn());
        // One report for showing and one for hiding; the earlier call on the hidden row added
        // none.
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
    }

    // Both rows start at a limit and step outwards: down from 1 stays 1, and up from 255 stays
    // 255.
    void brushSizeStepsStayInRange_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("larger");
        QTest::addColumn<int>("expected");
        QTest::newRow("smallest brush") << 1 << false << 1;
        QTest::newRow("largest brush") << 255 << true << 255;
    }
    void brushSizeStepsStayInRange() {
        QFETCH(int, start);
        QFETCH(bool, larger);
        QFETCH(int, expected);
        PanelFixture f;
        f.panel.setBrushSize(start);
        f.panel.stepBrushSize(larger);
        QCOMPARE(int(f.panel.brushSize()), expected);
    }

    void slidersReportThroughThePanel() {
        PanelFixture f;
        QSignalSpy size(&f.panel, &BrushPanel::brushSizeChanged);
        QSignalSpy range(&f.panel, &BrushPanel::colourRangeChanged);
        // 31 differs from the starting size of 10, so the slider has a change to signal.
        f.panel.sizeSlider()->slider->setValue(31);
        QCOMPARE(size.count(), 1);
        QCOMPARE(size.at(0).at(0).toInt(), 31);
        // The size slider must not also report as the colour range.
        QCOMPARE(range.count(), 0);
    }
};

KV_QT_TEST(BrushPanelTest);
#include "brush_panel_test.moc"
