// The startup guide: the button states of every page, the link bands of the
// last page, the don't-show-again box and deletion on close.
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include "dialogs/first_time_pages.h"
#include "dialogs/kv_first_time_ui.h"
#include "editor/support/qt_test_registry.h"
#include "settings_store.h"

namespace {

// Matches the whole caption, and returns null when no button has it. Callers use the result
// directly, so the captions in these tests must equal those of the guide.
QToolButton* button(QWidget* guide, const QString& text) {
    for (QToolButton* b : guide->findChildren<QToolButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Recognises the page counter by its " of ", as in "3 of 7". The first match wins, so no other
// label of the guide may contain that text.
QLabel* counter(QWidget* guide) {
    for (QLabel* label : guide->findChildren<QLabel*>())
        if (label->text().contains(" of ")) return label;
    return nullptr;
}

// previous enabled, next enabled, next shown, close shown: "1101"
QString buttonStates(QWidget* guide) {
    const auto flag = [](bool on) { return on ? QChar('1') : QChar('0'); };
    // isHidden() reports whether a widget was itself hidden, so it works on a guide that was never
    // shown. isVisible() would be false for every button there.
    return QString() + flag(button(guide, "Previous")->isEnabled()) + flag(button(guide, "Next")->isEnabled()) +
           flag(!button(guide, "Next")->isHidden()) + flag(!button(guide, "Close")->isHidden());
}

}  // namespace

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Collects the links the guide asks to open. init() empties the list, so a test sees only its
    // own clicks.
    QList<QUrl> opened;
public slots:
    // Has to stay a slot named "open", because setUrlHandler() finds it by that name at run time.
    void open(const QUrl& url) { opened << url; }
};

// Drives the guide through its real buttons, mouse clicks and check box, then reads the result
// from its widgets, the settings store or the caught links. Link handlers are installed once for
// the whole class, so no browser starts, while the store and the list of caught links are reset
// before each test and data row. Most guides live on the stack and must not delete themselves;
// only the closing test uses one from the heap.
class KvFirstTimeUiTest : public QObject {
    Q_OBJECT
    UrlCatcher catcher_;
private slots:
    void initTestCase() {
        QDesktopServices::setUrlHandler("http", &catcher_, "open");
        QDesktopServices::setUrlHandler("https", &catcher_, "open");
    }
    void cleanupTestCase() {
        // The handlers are global to the process and point at catcher_, so they must be gone
        // before this object is destroyed.
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
    }
    void init() {
        useEmptyEditorSettings();
        catcher_.opened.clear();
    }

    void pagesAreDrawnAtTheirSize() {
        // Runs one index past each end of the valid pages: with 7 pages it draws 0 to 8. Numbers
        // out of range must still give a picture of the full size.
        for (int page = 0; page <= kFirstTimePageCount + 1; ++page)
            QCOMPARE(firstTimePage(page).size(), QSize(800, 551));
        // Page 0 is drawn as page 1, while two neighbouring valid pages must differ.
        QCOMPARE(firstTimePage(0).toImage(), firstTimePage(1).toImage());
        QVERIFY(firstTimePage(2).toImage() != firstTimePage(3).toImage());
    }

    // The editor's font is sized in pixels: the guide's text buttons take it
    // one pixel larger, without a warning about a point size of 0.
    void textButtonsTakeTheFontOneSizeLarger() {
        const QFont before = QApplication::font();
        QFont pixels = before;
        // A font sized in pixels reports a point size of -1, so adding one to that would ask for
        // 0. The guide has to enlarge the pixel size instead, here from 11 to 12.
        pixels.setPixelSize(11);
        QApplication::setFont(pixels);
        QTest::failOnWarning(QRegularExpression("setPointSize"));
        {
            KVFirstTimeUI guide;
            // Closing a widget with WA_DeleteOnClose deletes it, which must not happen to an
            // object on the stack.
            guide.setAttribute(Qt::WA_DeleteOnClose, false);
            QCOMPARE(button(&guide, "Skip >>")->font().pixelSize(), 12);
            QCOMPARE(button(&guide, "Close")->font().pixelSize(), 12);
        }
        QFont points = before;
        points.setPointSize(9);
        QApplication::setFont(points);
        {
            KVFirstTimeUI guide;
            guide.setAttribute(Qt::WA_DeleteOnClose, false);
            QCOMPARE(button(&guide, "Skip >>")->font().pointSize(), 10);
        }
        // The application font is shared by every test in the process, so the earlier one is put
        // back.
        QApplication::setFont(before);
    }

    // The page reached after `nexts` Next and `prevs` Previous presses.
    void buttonsByPage_data() {
        QTest::addColumn<int>("nexts");
        QTest::addColumn<int>("prevs");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("states");
        // A guide opens on page 1. "0110" means Previous disabled, Next enabled and shown, Close
        // hidden.
        QTest::newRow("page 1") << 0 << 0 << 1 << "0110";
        QTest::newRow("page 2") << 1 << 0 << 2 << "1110";
        QTest::newRow("page 6") << 5 << 0 << 6 << "1110";
        // Six presses lead from page 1 to page 7. There Next is both disabled and hidden and Close
        // appears, which gives "1001".
        QTest::newRow("page 7") << 6 << 0 << 7 << "1001";
        QTest::newRow("back from 7") << 6 << 1 << 6 << "1110";
        QTest::newRow("back to 1") << 1 << 1 << 1 << "0110";
    }
    void buttonsByPage() {
        QFETCH(int, nexts);
        QFETCH(int, prevs);
        QFETCH(int, page);
        QFETCH(QString, states);
        KVFirstTimeUI guide;
        guide.setAttribute(Qt::WA_DeleteOnClose, false);
        for (int i = 0; i < nexts; ++i) button(&guide, "Next")->click();
        for (int i = 0; i < prevs; ++i) button(&guide, "Previous")->click();
        QCOMPARE(guide.currentPage(), page);
        QCOMPARE(counter(&guide)->text(), QString("%1 of 7").arg(page));
        QCOMPARE(buttonStates(&guide), states);
        QVERIFY(!button(&guide, "Skip >>")->isHidden());
    }

    // An image label 550 high gives bands of 150 from y = 100.
    void clickBands_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("opened");
        QTest::newRow("guide top") << 7 << 51 << 101 << true << "http://www.morvanelabs.com/userguide/varnel";
        QTest::newRow("guide bottom") << 7 << 400 << 249 << true << "http://www.morvanelabs.com/userguide/varnel";
        QTest::newRow("tutorials") << 7 << 400 << 251 << true << "http://www.morvanelabs.com/tutorials/varnel.html";
        QTest::newRow("videos") << 7 << 400 << 549 << true
                                << "https://www.youtube.com/@morvanelabs/search?query=varnel";
        // The borders belong to no band: y = 249 opens the guide link and 251 the tutorials, but
        // 250 opens nothing. The same holds for 100, 400 and 550, and x must be greater than 50.
        QTest::newRow("edge 100") << 7 << 400 << 100 << true << "";
        QTest::newRow("edge 250") << 7 << 400 << 250 << true << "";
        QTest::newRow("edge 400") << 7 << 400 << 400 << true << "";
        QTest::newRow("edge 550") << 7 << 400 << 550 << true << "";
        QTest::newRow("x 50") << 7 << 50 << 150 << true << "";
        QTest::newRow("right button") << 7 << 400 << 150 << false << "";
        // The position lies inside the first band, yet it opens nothing because only page 7 has
        // links.
        QTest::newRow("page 6") << 6 << 400 << 150 << true << "";
        QTest::newRow("page 1") << 1 << 400 << 150 << true << "";
    }
    void clickBands() {
        QFETCH(int, page);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, left);
        QFETCH(QString, opened);
        KVFirstTimeUI guide;
        guide.setAttribute(Qt::WA_DeleteOnClose, false);
        // Relies on the image label being the first QLabel found. The fixed height makes the bands
        // end at 250, 400 and 550 whatever the layout would choose.
        guide.findChild<QLabel*>()->setFixedHeight(550);
        // The guide starts on page 1, so page - 1 steps are needed: six for page 7 and none for
        // page 1.
        for (int i = 1; i < page; ++i) guide.handleNext();
        // The click is sent to the guide itself, so x and y are in the guide's coordinates and no
        // child widget receives it first.
        QTest::mouseClick(&guide, left ? Qt::LeftButton : Qt::RightButton, {}, QPoint(x, y));
        QCOMPARE(catcher_.opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) QCOMPARE(catcher_.opened.first().toString(), opened);
    }

    void checkBoxWritesAtOnceAndLoadsBack() {
        {
            KVFirstTimeUI guide;
            guide.setAttribute(Qt::WA_DeleteOnClose, false);
            QCheckBox* box = guide.findChild<QCheckBox*>();
            QVERIFY(!box->isChecked());
            box->setChecked(true);
            // Read while the guide is still open, so the value must be written on the toggle and
            // not on close. A checked box is stored as true.
            QCOMPARE(QSettings().value("KV_SHOW_FIRST_TIME_UI").toBool(), true);
        }
        // A second guide, built after the first is gone, can know the state only from the store.
        KVFirstTimeUI again;
        again.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(again.findChild<QCheckBox*>()->isChecked());
        again.findChild<QCheckBox*>()->setChecked(false);
        QCOMPARE(QSettings().value("KV_SHOW_FIRST_TIME_UI").toBool(), false);
    }

    void closingDeletesTheGuide() {
        // Allocated with new and left with its default attributes, because this guide has to
        // delete itself. The QPointer turns null when that happens.
        QPointer<KVFirstTimeUI> guide = new KVFirstTimeUI;
        guide->show();
        QVERIFY(guide->windowModality() == Qt::ApplicationModal);
        QVERIFY(guide->windowFlags() & Qt::FramelessWindowHint);
        button(guide, "Skip >>")->click();
        // Deletion on close is deferred to the event loop, so the check keeps processing events
        // until the pointer is null or the time runs out.
        QTRY_VERIFY(guide.isNull());
    }
};
KV_QT_TEST(KvFirstTimeUiTest);
#include "kv_first_time_ui_test.moc"
