// The settings table: defaults on an empty store, where the store lives,
// and values read back as the window reads them.
#include <QColor>
#include <QDir>
#include <QSettings>
#include <QTest>

#include "app/kv_settings.h"
#include "editor/support/qt_test_registry.h"
#include "settings_store.h"

class KvSettingsTest : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY(!QSettings().contains(KvSettings::kGeometry.key));
    }

    void storeIsTheIniFileUnderXdgConfigHome() {
        const QString expected = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("MorvaneLabs/morvanevarnel4.conf");
        QCOMPARE(QSettings().fileName(), expected);
    }

    void brushSizeWrittenAsDoubleReadsAsInt() {
        QSettings().setValue(KvSettings::kBrushSize.key, 10.0);
        QCOMPARE(KvSettings::brushSize(), 10);
    }

    void integersAreWrittenAsPlainNumbers() {
        QSettings().setValue(KvSettings::kEnableTooltip.key, 0);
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
        QCOMPARE(KvSettings::backgroundColour(), QColor(10, 20, 30));
        QVERIFY(KvSettings::stickyMode());
        QVERIFY(editorSettingsFileText().contains("brushSize=12\n"));
        QVERIFY(editorSettingsFileText().contains("ENABLE_STICKYMODE=1\n"));
    }

    void backgroundThatIsNotAColourReadsBlack() {
        QSettings().setValue(KvSettings::kBgColor.key, "not a colour");
        const QColor colour = KvSettings::backgroundColour();
        QCOMPARE(colour.red(), 0);
        QCOMPARE(colour.green(), 0);
        QCOMPARE(colour.blue(), 0);
    }
};
KV_QT_TEST(KvSettingsTest);
#include "kv_settings_test.moc"
