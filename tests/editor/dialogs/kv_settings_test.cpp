// The settings table: defaults on an empty store, where the store lives,
// and values read back as the window reads them.
#include <QColor>
#include <QDir>
#include <QSettings>
#include <QTest>

#include "editor/support/hang_guard.h"
#include "editor/support/locked_store.h"
#include "editor/support/qt_test_registry.h"
#include "settings_store.h"
#include "support/kv_settings.h"

// Checks the typed readers of the settings table against the store behind them. Values go in
// either through a raw QSettings or through KvSettings::write(), and come back through readers
// that supply defaults and limit the range. Some tests also look at the text of the file, since
// the form of a number there matters to other readers. The lock tests show that a write to a
// blocked store gives up and leaves the old value.
class KvSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well, so values stored by one row cannot reach the next.
    void init() { useEmptyEditorSettings(); }

    void emptyStoreGivesDefaults() {
        QCOMPARE(KvSettings::brushSize(), 50);
        QVERIFY(KvSettings::useCheckerboard());
        QCOMPARE(KvSettings::backgroundColour(), QColor(100, 100, 100, 255));
        QVERIFY(!KvSettings::stickyMode());
        QVERIFY(KvSettings::highQualityCompute());
        QVERIFY(KvSettings::tooltipsEnabled());
        QVERIFY(!KvSettings::brushOnOriginal());
        QVERIFY(!KvSettings::firstTimeUiSuppressed());
        // The window geometry has no stored default: reading the other settings must not create
        // the key.
        QVERIFY(!QSettings().contains(KvSettings::kGeometry.key));
    }

    void storeIsTheIniFileUnderXdgConfigHome() {
        // The path is built from the environment at run time, so the test follows whatever folder
        // XDG_CONFIG_HOME names.
        const QString expected =
            QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("MorvaneLabs/morvanevarnel4.conf");
        QCOMPARE(QSettings().fileName(), expected);
    }

    void brushSizeWrittenAsDoubleReadsAsInt() {
        QSettings().setValue(KvSettings::kBrushSize.key, 10.0);
        QCOMPARE(KvSettings::brushSize(), 10);
    }

    void integersAreWrittenAsPlainNumbers() {
        QSettings().setValue(KvSettings::kEnableTooltip.key, 0);
        // Looks at the file text because a value can read back correctly and still be written in
        // another form, such as "false" for a bool.
        QVERIFY(editorSettingsFileText().contains("ENABLE_TOOLTIP=0\n"));
        QVERIFY(!KvSettings::tooltipsEnabled());
    }

    // What the window writes through the table reads back the same, and
    // integers stay plain numbers in the file the plug-ins read.
    void valuesWrittenThroughTheTableReadBack() {
        KvSettings::write(KvSettings::kBrushSize, 12);
        KvSettings::write(KvSettings::kUseCheckerboard, false);
        KvSettings::write(KvSettings::kBgColor, QColor(10, 20, 30));
        KvSettings::write(KvSettings::kEnableStickyMode, 1);
        QCOMPARE(KvSettings::brushSize(), 12);
        QVERIFY(!KvSettings::useCheckerboard());
        // QColor(10, 20, 30) has an alpha of 255, and the comparison includes it, so alpha must
        // survive the round trip too.
        QCOMPARE(KvSettings::backgroundColour(), QColor(10, 20, 30));
        QVERIFY(KvSettings::stickyMode());
        QVERIFY(editorSettingsFileText().contains("brushSize=12\n"));
        QVERIFY(editorSettingsFileText().contains("ENABLE_STICKYMODE=1\n"));
    }

    // Stored numbers outside their control's range (a damaged or
    // hand-edited file) are taken at the nearest end of the range.
    void storedNumbersAreTakenInsideTheirRange_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");
        const QString brush = KvSettings::kBrushSize.key;
        const QString font = KvSettings::kUserFontSize.key;
        QTest::newRow("brush 10") << brush << QVariant(10) << 10;
        QTest::newRow("brush 10.0") << brush << QVariant(10.0) << 10;
        QTest::newRow("brush 255") << brush << QVariant(255) << 255;
        // The brush size is limited to 1 to 255, so 256 is the first value pulled back. The font
        // size below has the range 1 to 72.
        QTest::newRow("brush 256") << brush << QVariant(256) << 255;
        QTest::newRow("brush 20000") << brush << QVariant(20000) << 255;
        QTest::newRow("brush largest int") << brush << QVariant(2147483647) << 255;
        // The smallest int is written as a subtraction because 2147483648 does not fit an int
        // before the minus sign is applied.
        QTest::newRow("brush smallest int") << brush << QVariant(-2147483647 - 1) << 1;
        QTest::newRow("brush 0") << brush << QVariant(0) << 1;
        // Text that is no number counts as 0 and is then raised to 1. The default of 50 applies
        // only when the key is absent.
        QTest::newRow("brush not a number") << brush << QVariant("large") << 1;
        QTest::newRow("font 14") << font << QVariant(14) << 14;
        QTest::newRow("font 100000") << font << QVariant(100000) << 72;
        QTest::newRow("font smallest int") << font << QVariant(-2147483647 - 1) << 1;
    }
    void storedNumbersAreTakenInsideTheirRange() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, read);
        QSettings().setValue(key, stored);
        QCOMPARE(key == KvSettings::kBrushSize.key ? KvSettings::brushSize() : KvSettings::userFontSize(), read);
    }

    // A lock that cannot be taken or broken gives the write up after a
    // bounded wait; once it is gone, writes land again.
    void writeGivesUpOnAStoreItCannotLock_data() {
        QTest::addColumn<int>("kind");
        // The kind travels as an int, so the enum need not be registered as a Qt metatype for the
        // data table.
        QTest::newRow("lock left as a folder") << int(LockedStore::LeftAsFolder);
        QTest::newRow("lock held by a live process") << int(LockedStore::HeldByLiveProcess);
    }
    void writeGivesUpOnAStoreItCannotLock() {
        QFETCH(int, kind);
        // Stored before the lock exists; this 12 is the value that must survive the refused write.
        KvSettings::write(KvSettings::kBrushSize, 12);
        {
            // The lock lasts until the end of this block. holds() is checked first, since without
            // a real lock the rest would prove nothing.
            LockedStore locked{LockedStore::Kind(kind)};
            QVERIFY(locked.holds());
            HangGuard guard("a settings write over a locked store", std::chrono::seconds(30));
            KvSettings::write(KvSettings::kBrushSize, 40);
            // openForWriting() reports the failure through its result, while write() above just
            // returns without storing.
            QVERIFY(!KvSettings::openForWriting(0));
        }
        // The refused 40 must not turn up after the lock is gone. The same write is then repeated
        // and has to succeed.
        QCOMPARE(KvSettings::brushSize(), 12);
        KvSettings::write(KvSettings::kBrushSize, 40);
        QCOMPARE(KvSettings::brushSize(), 40);
    }

    void backgroundThatIsNotAColourReadsBlack() {
        QSettings().setValue(KvSettings::kBgColor.key, "not a colour");
        // An unreadable colour gives black and not the default grey of 100, 100, 100, which is for
        // an absent key.
        const QColor colour = KvSettings::backgroundColour();
        QCOMPARE(colour.red(), 0);
        QCOMPARE(colour.green(), 0);
        QCOMPARE(colour.blue(), 0);
    }
};
KV_QT_TEST(KvSettingsTest);
#include "kv_settings_test.moc"
