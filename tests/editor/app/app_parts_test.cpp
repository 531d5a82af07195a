// The small parts of the program: the mask and pixel helpers, the style's
// slider hint, the Space-key routing, the font and the bundled resources.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>

#include "app/app_look.h"
#include "app/kv_app.h"
#include "editor/support/qt_test_registry.h"
#include "support/argb_helpers.h"
#include "support/kv_editor_window.h"
#include "support/kv_style.h"

namespace {
// Logs each Space event it is handed and answers with take, so a test can tell a key that was
// delivered from a key that was consumed.
struct SpaceWindow : KvEditorWindow {
    bool take = true;
    QList<bool> calls;
    QWidget* widget() override { return nullptr; }
    bool doPreProcessing(bool) override { return true; }
    bool handleSpaceKey(bool pressed) override {
        calls.append(pressed);
        return take;
    }
    int result() const override { return 0; }
    bool colorsAdjusted() const override { return false; }
    void updateProgress(int, int) override {}
};
}  // namespace

class AppPartsTest : public QObject {
    Q_OBJECT
private slots:
    // Marks 0 and 1 trade places while 2, 126 and 255 come through unchanged, which gives the
    // expected bytes 01 00 02 7e ff.
    void swapMaskExchangesZeroAndOneOnly() {
        // Width 5 in rows of 8 bytes: the padding must stay as it is.
        QImage mask(5, 2, QImage::Format_Indexed8);
        const uchar values[5] = {0, 1, 2, 126, 255};
        for (int y = 0; y < 2; ++y) {
            memcpy(mask.scanLine(y), values, 5);
            // The padding holds 1, a value the swap would turn into 0, so a loop that ran over
            // bytesPerLine instead of the width would show up here.
            memset(mask.scanLine(y) + 5, 1, mask.bytesPerLine() - 5);
        }
        QCOMPARE(swapMaskZeroOne(mask), 0);
        for (int y = 0; y < 2; ++y) {
            const uchar* row = mask.constScanLine(y);
            // The explicit length is needed because the second expected byte is zero and would end
            // a plain C string.
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(row), 5), QByteArray("\x01\x00\x02\x7e\xff", 5));
            for (int x = 5; x < mask.bytesPerLine(); ++x) QCOMPARE(row[x], uchar(1));
        }
    }

    void copyArgbRectCopiesExactlyTheRectangle_data() {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("one pixel") << QRect(3, 2, 1, 1);
        // QRect counts both corners as inside, so this block is 5 columns by 3 rows.
        QTest::newRow("block") << QRect(QPoint(1, 1), QPoint(5, 3));
        QTest::newRow("whole") << QRect(0, 0, 7, 5);
    }
    void copyArgbRectCopiesExactlyTheRectangle() {
        QFETCH(QRect, rect);
        QImage source(7, 5, QImage::Format_ARGB32);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) source.setPixel(x, y, qRgba(x, y, x * y, 200));
        QImage destination(7, 5, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is cleared to give the 0 expected outside
        // the rectangle. The source's alpha of 200 keeps each of its pixels non-zero, so a pixel
        // that was not copied cannot pass for a copied one.
        destination.fill(0);
        QCOMPARE(copyArgbRect(source, destination, rect), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                QCOMPARE(destination.pixel(x, y), rect.contains(x, y) ? source.pixel(x, y) : 0u);
    }

    // A click with an absolute-set button moves the handle straight to the clicked value. The
    // page-step hint must still be the base style's answer, which shows that the override is
    // limited to the one hint.
    void sliderGrooveClicksSetTheValue() {
        KvStyle style;
        QCOMPARE(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), int(Qt::LeftButton | Qt::MiddleButton));
        QCOMPARE(style.styleHint(QStyle::SH_Slider_PageSetButtons),
                 style.baseStyle()->styleHint(QStyle::SH_Slider_PageSetButtons));
    }

    void spaceGoesToTheWindowOnceItIsThere() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        // With no window there is nobody to take the key, so it is reported as not routed.
        QVERIFY(!routeSpaceKey(nullptr, &press));
        SpaceWindow window;
        QVERIFY(routeSpaceKey(&window, &press));
        QVERIFY(routeSpaceKey(&window, &release));
        QVERIFY(!routeSpaceKey(&window, &other));
        window.take = false;
        QVERIFY(!routeSpaceKey(&window, &press));
        // The refused press still reached the window, hence the second true at the end. The A key
        // left no entry because it is filtered out before the window is asked.
        QCOMPARE(window.calls, (QList<bool>{true, false, true}));
    }

    void resourcesAreBundled() {
        for (const char* path :
             {":/fonts/OpenSans-Semibold.ttf", ":/qss/kvstylesheet_win.qss", ":/resources/myApp_icon.png"})
            QVERIFY2(QFile::exists(path), path);
        // Existing is not enough for the icon: it must also decode, or QImage stays null.
        QVERIFY(!QImage(":/resources/myApp_icon.png").isNull());
    }

    // The family comes from the font file itself. A missing file and a file that exists but is no
    // font, here the style sheet, both end in the fallback family.
    void fontFamilyFallsBackWithoutTheResource() {
        QCOMPARE(loadApplicationFontFamily(":/fonts/OpenSans-Semibold.ttf"), QString("Open Sans Semibold"));
        QCOMPARE(loadApplicationFontFamily(":/fonts/missing.ttf"), QString("Lucida Sans Unicode"));
        QCOMPARE(loadApplicationFontFamily(":/qss/kvstylesheet_win.qss"), QString("Lucida Sans Unicode"));
    }

    void fontIsElevenPixelsWhateverTheSetting() {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        const QFont before = QApplication::font();
        QSettings().setValue("UserFontSize", 14);
        setApplicationFont(*app, "Lucida Sans Unicode");
        // Removed before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the stored 14 behind for other tests.
        QSettings().remove("UserFontSize");
        QCOMPARE(QApplication::font().pixelSize(), 11);
        QCOMPARE(QApplication::font().family(), QString("Lucida Sans Unicode"));
        QApplication::setFont(before);
    }

    void identityPlacesTheSettings() {
        setApplicationIdentity();
        QCOMPARE(QCoreApplication::organizationName(), QString("MorvaneLabs"));
        QCOMPARE(QCoreApplication::applicationName(), QString("morvanevarnel4"));
        QCOMPARE(QCoreApplication::applicationVersion(), QString("4.0.0"));
        // A default QSettings builds its path from the organisation and application names, so the
        // file name shows that both reached it.
        QVERIFY(QSettings().fileName().endsWith("MorvaneLabs/morvanevarnel4.conf"));
    }
};

KV_QT_TEST(AppPartsTest);
#include "app_parts_test.moc"
