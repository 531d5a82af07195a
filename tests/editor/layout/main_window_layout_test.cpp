// The main window under the application's own look (font and style sheet),
// at the window sizes of common laptop screens: every caption fits its
// button, nothing in the panel column overlaps or hides under the scroll
// bar, the refine stage does not make the column change width, and the
// first start without a stored geometry opens a usable window.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <memory>
#include <vector>

#include "app/app_look.h"
#include "editor/support/fake_engine_window.h"
#include "editor/support/qt_test_registry.h"
#include "ui/adjust_panel.h"
#include "ui/brush_panel.h"
#include "ui/first_window_size.h"
#include "ui/my_main_window.h"
#include "ui/view_bar.h"
#include "views/kv_slider.h"

namespace {

const int kWidth = 1200;
const int kHeight = 900;

// A window over the fake engine, built by the constructor but not yet shown. Tests that need real
// widths call shownAt(); the geometry tests look at the window as constructed.
struct LayoutFixture : FakeEngineWindow {
    LayoutFixture() : FakeEngineWindow(kWidth, kHeight) {}
    // The size is set before show(), so the window is first laid out at the size under test.
    // settle() then lets the pending layout work finish before a caller measures widgets.
    MyMainWindow& shownAt(QSize size) {
        window->resize(size);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        settle();
        return *window;
    }
    void enterRefineStage() {
        // The slot is called by name through the meta-object, so it needs no public access;
        // invokeMethod returns false if the name no longer exists. A failed QVERIFY leaves this
        // helper only, and the calling test runs on although it is already marked as failed.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "computeClicked"));
        QVERIFY(window->refineStage());
        settle();
    }
    static void settle() {
        // Handling one layout event can post further ones, to a parent or a child, so one round
        // may not be enough.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

// Names a widget in failure messages, for example "QToolButton 'OK' at 10,20 80x24". The position
// is relative to the parent, the same coordinates checkNoOverlap compares.
QString describe(const QWidget* w) {
    QString name = w->metaObject()->className();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) name += " '" + b->text() + "'";
    if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty()) name += " '" + l->text() + "'";
    const QRect g = w->geometry();
    return QString("%1 at %2,%3 %4x%5").arg(name).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// Visible children that are laid out side by side must not overlap, and each
// must lie inside its parent, so that nothing is drawn over or cut off.
// The children of `skip`, placed by hand on purpose (the two colour
// swatches), are not checked. The children of `loose` may stick out at the
// bottom: the zoom buttons are one pixel taller than the tool row, a pixel
// their style sheets leave empty.
void checkNoOverlap(const QWidget* parent, const QWidget* skip, const QWidget* loose = nullptr) {
    // One more row is allowed at the bottom of `loose`: a frame 30 pixels tall accepts children
    // down to 31.
    const QRect inside = parent == loose ? parent->rect().adjusted(0, 0, 0, 1) : parent->rect();
    std::vector<const QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<const QWidget*>(o);
        // children() also holds layouts and other objects that are not widgets, for which the cast
        // gives null. Child windows have screen coordinates, and hidden or empty widgets cover
        // nothing, so neither can be compared here.
        if (!w || w->isWindow() || !w->isVisible() || w->size().isEmpty()) continue;
        shown.push_back(w);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const QWidget* w = shown[i];
        QVERIFY2(inside.contains(w->geometry()), qPrintable(describe(w) + " sticks out of " + describe(parent)));
        // Starting at i + 1 checks each pair once. Widgets that merely touch pass: one 10 pixels
        // wide at x 0 ends at column 9 and does not intersect a neighbour at x 10.
        for (size_t j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!w->geometry().intersects(shown[j]->geometry()),
                     qPrintable(describe(w) + " overlaps " + describe(shown[j])));
        // `skip` itself has been checked against its parent and siblings; only the descent into it
        // is left out. With a null `skip` the whole tree is walked.
        if (w != skip) checkNoOverlap(w, skip, loose);
    }
}

// Translations longer than the buttons that show them.
class LongCaptions : public QTranslator {
public:
    // No translation file is loaded, so the base class would report an empty translator, and
    // installTranslator() returns false for an empty one.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null string tells Qt that there is no translation here, so the source text is shown.
        // Captions from other contexts therefore stay as they are.
        if (QByteArray(context) != "MyMainWindow") return {};
        if (QByteArray(source) == "Transparency") return "Transparenzpinselwerkzeuge";
        if (QByteArray(source) == "Original") return "Originalbildansicht";
        return {};
    }
};

}  // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The look the program runs with: its font and style sheet decide
        // the sizes checked here.
        setApplicationIdentity();
        setApplicationLook(*qApp);
    }

    void brushTabCaptionsFit() {
        LayoutFixture f;
        MyMainWindow& w = f.shownAt(QSize(1280, 800));
        for (QToolButton* tab : {w.brushPanel()->tab(0), w.brushPanel()->tab(1), w.brushPanel()->tab(2)}) {
            const int needed = tab->fontMetrics().horizontalAdvance(tab->text());
            // The size hint includes the style's padding around the caption, so this asks for more
            // room than the bare text width checked below.
            QVERIFY2(tab->sizeHint().width() <= tab->width(),
                     qPrintable(QString("'%1' needs %2 px, the tab is %3 px wide")
                                    .arg(tab->text())
                                    .arg(tab->sizeHint().width())
                                    .arg(tab->width())));
            QVERIFY2(needed < tab->width(), qPrintable(tab->text()));
        }
    }

    void longTranslatedCaptionsAreShortenedAndNamedInTheTooltip() {
        LongCaptions translator;
        // Must come before the fixture, since the captions are looked up while the window is
        // built. Once it stands the translator is removed again, and the checks below expect the
        // long captions to have stayed.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        LayoutFixture f;
        QCoreApplication::removeTranslator(&translator);
        MyMainWindow& w = f.shownAt(QSize(1280, 800));
        struct Case {
            QToolButton* button;
            QString caption;
        };
        for (const Case& c : {Case{w.brushPanel()->tab(2), "Transparenzpinselwerkzeuge"},
                              Case{w.viewBar()->viewButton(0), "Originalbildansicht"},
                              Case{w.viewBar()->secondViewButton(0), "Originalbildansicht"}}) {
            // U+2026 is the ellipsis that marks a shortened caption. The full caption must then be
            // the first line of the tooltip, ahead of the usual text.
            QVERIFY2(c.button->text().endsWith(QChar(0x2026)), qPrintable(c.button->text()));
            QVERIFY(c.button->fontMetrics().horizontalAdvance(c.button->text()) < c.button->width());
            QVERIFY2(c.button->toolTip().startsWith(c.caption + "\n"), qPrintable(c.button->toolTip()));
        }
        // A caption that fits is left alone, and its tooltip gets no extra first line.
        QCOMPARE(w.brushPanel()->tab(0)->text(), QString("Primary"));
        QCOMPARE(w.brushPanel()->tab(0)->toolTip(), QString("Basic brushes"));
    }

    void bottomAndViewButtonCaptionsFit() {
        LayoutFixture f;
        MyMainWindow& w = f.shownAt(QSize(1280, 800));
        std::vector<QToolButton*> buttons = {w.okButton(), w.cancelButton(), w.menuButton(), w.resetButton(),
                                             w.computeButton()};
        for (int id = 0; id < ViewBar::kViewButtons; ++id) buttons.push_back(w.viewBar()->viewButton(id));
        for (QToolButton* b : buttons)
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(), qPrintable(b->text()));
    }

    void panelColumnLaysOutCleanly_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("refine");
        // Each size gives two rows, such as "1280x800 marking" and "1280x800 refine", because the
        // refine stage shows the column in another state.
        for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1152, 720), QSize(1920, 1080)}) {
            const QString name = QString("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + " marking")) << size << false;
            QTest::newRow(qPrintable(name + " refine")) << size << true;
        }
    }

    void panelColumnLaysOutCleanly() {
        QFETCH(QSize, size);
        QFETCH(bool, refine);
        LayoutFixture f;
        MyMainWindow& w = f.shownAt(size);
        if (refine) f.enterRefineStage();
        // The scroll bar, when there is one, sits beside the panels, not on them.
        QScrollArea* area = w.panelScrollArea();
        // The viewport is what remains of the scroll area beside its scroll bars, so a bar that
        // took its room from the panels would make it narrower than the column.
        QVERIFY2(area->viewport()->width() >= w.panelFrame()->width(),
                 qPrintable(QString("viewport %1 px for a %2 px column")
                                .arg(area->viewport()->width())
                                .arg(w.panelFrame()->width())));
        QCOMPARE(w.panelFrame()->width(), 200);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        // The whole column can be scrolled into view.
        QVERIFY(w.panelFrame()->height() >= w.panelFrame()->minimumSizeHint().height());
        // Only one direction is checked: a column taller than the viewport must have a scroll bar.
        if (w.panelFrame()->height() > area->viewport()->height()) QVERIFY(area->verticalScrollBar()->isVisible());
        // Each brush tab's page in turn.
        for (QToolButton* tab : {w.brushPanel()->tab(1), w.brushPanel()->tab(2), w.brushPanel()->tab(0)}) {
            tab->click();
            f.settle();
            checkNoOverlap(w.panelFrame(), w.brushPanel()->page(2));
        }
        // The scroll area is not entered, since a column taller than the viewport rightly sticks
        // out of it; its panels were checked in the loop above.
        checkNoOverlap(w.sideFrame(), w.panelScrollArea(), w.toolRowFrame());
        checkNoOverlap(w.bottomFrame(), nullptr);
        checkNoOverlap(w.viewBar(), nullptr);
    }

    void refineStageKeepsTheColumnSteady() {
        LayoutFixture f;
        MyMainWindow& w = f.shownAt(QSize(1280, 800));
        // The widths are taken in the marking stage and compared after the switch in the same
        // window, so no pixel values have to be written down here.
        const int side = w.sideFrame()->width();
        const int area = w.panelScrollArea()->width();
        const int slider = w.brushPanel()->sizeSlider()->width();
        const int preview = w.viewFrame()->width();
        f.enterRefineStage();
        QCOMPARE(w.sideFrame()->width(), side);
        QCOMPARE(w.panelScrollArea()->width(), area);
        QCOMPARE(w.brushPanel()->sizeSlider()->width(), slider);
        QCOMPARE(w.viewFrame()->width(), preview);
        // The adjustment panel's five sliders line up.
        const QList<KvSlider*> adjustments = w.adjustPanel()->findChildren<KvSlider*>();
        // The count also guards first() below, which must not be called on an empty list.
        QCOMPARE(adjustments.size(), 5);
        for (KvSlider* s : adjustments) QCOMPARE(s->width(), adjustments.first()->width());
    }

    void firstWindowGeometryFillsMostOfTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        // The window takes nine tenths of the free area and is centred in it: 1920 x 1050 gives
        // 1728 x 945, with margins of 96 at the left and 52 (52.5 rounded down) at the top.
        QTest::newRow("full hd") << QRect(0, 0, 1920, 1050) << QSize(1130, 540) << QRect(96, 52, 1728, 945);
        QTest::newRow("panel on the left") << QRect(64, 0, 1216, 800) << QSize(1000, 540) << QRect(125, 40, 1094, 720);
        // Nine tenths of 1024 is 921, below the minimum, so the width becomes 1130. Centring would
        // put the left edge at -53; the expected 0 keeps it on the screen.
        QTest::newRow("smaller than the minimum")
            << QRect(0, 0, 1024, 600) << QSize(1130, 540) << QRect(0, 30, 1130, 540);
        // The offset of the area counts: 1920 plus a margin of 64 gives 1984, so the window opens
        // on that screen.
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 800) << QSize(1130, 540) << QRect(1984, 40, 1152, 720);
    }

    void firstWindowGeometryFillsMostOfTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(firstWindowGeometry(available, minimum), expected);
    }

    void firstStartWithoutStoredGeometry() {
        // Must run before the fixture is built, because the window already has its first geometry
        // when the constructor returns.
        QSettings().remove("geometry");
        LayoutFixture f;
        const QRect expected =
            firstWindowGeometry(f.window->screen()->availableGeometry(), f.window->minimumSizeHint());
        QCOMPARE(f.window->geometry(), expected);
        QVERIFY(f.window->width() >= f.window->minimumSizeHint().width());
    }

    void storedGeometryWins() {
        {
            // The inner block destroys the first window before the second is built, so the size
            // can reach the second one only through the settings.
            LayoutFixture f;
            f.window->setGeometry(QRect(30, 40, 1250, 700));
            QSettings().setValue("geometry", f.window->saveGeometry());
        }
        LayoutFixture f;
        // Only the size is compared, as restoring a geometry may move the window to fit the
        // screen.
        QCOMPARE(f.window->geometry().size(), QSize(1250, 700));
        // Removed so that windows built by later tests do not pick up this size.
        QSettings().remove("geometry");
    }
};

KV_QT_TEST(MainWindowLayoutTest);
#include "main_window_layout_test.moc"
