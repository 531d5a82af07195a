// The preferences dialog: which boxes a store shows checked, what OK writes,
// and that Cancel writes nothing.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "dialogs/kv_preferences_dialog.h"
#include "editor/support/qt_test_registry.h"
#include "settings_store.h"

namespace {

// Entry i here belongs to entry i of kTexts, and the pattern strings use the same order. A new
// setting must be added at the same place in both arrays, and the loops that run to 6 must grow
// with them.
const char* const kKeys[] = {"CREATE_NEW_LAYER",  "USE_LAYER_MASK", "ENABLE_BRUSH_ON_ORIGINAL",
                             "ENABLE_STICKYMODE", "ENABLE_TOOLTIP", "ENABLE_AUTOUPD"};
const char* const kTexts[] = {
    "Enable Auto-Create-Layer",           "Enable Use-Layer-Mask", "Enable Brush on Original Image",
    "Enable Sticky Mode for f/b brushes", "Enable Tooltips",       "Enable Auto-Update"};

// Finds the box for kKeys[index] through its caption, and gives null when no box carries that
// text.
QCheckBox* boxFor(QWidget* dialog, int index) {
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == kTexts[index]) return box;
    return nullptr;
}

// "101001": one flag per key, in kKeys order.
QString checkedPattern(QWidget* dialog) {
    QString pattern;
    for (int i = 0; i < 6; ++i) pattern += boxFor(dialog, i)->isChecked() ? '1' : '0';
    return pattern;
}

// Reads the store with its own QSettings object and writes '-' for an absent key, so "never
// written" and "written as 0" stay apart. Values are copied as text, so a stored 2 would show up
// as 2.
QString storedPattern() {
    QSettings settings;
    QString pattern;
    for (const char* key : kKeys) pattern += settings.contains(key) ? settings.value(key).toString() : QString("-");
    return pattern;
}

void press(KvPreferencesDialog& dialog, QDialogButtonBox::StandardButton which) {
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

}  // namespace

// Checks the dialog in both directions between store and boxes. Loading tests fill the store first
// and read the boxes after construction; saving tests change a box, press a real button of the
// dialog and read the store back. Both sides are turned into six-character patterns, so one
// comparison covers all the keys.
class KvPreferencesDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so a key counts as absent unless the test itself
    // stores it.
    void init() { useEmptyEditorSettings(); }

    // stored: one character per key ('-' absent); shown: boxes checked after loading.
    void loading_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // With nothing stored the defaults appear: Auto-Create-Layer, Tooltips and Auto-Update are
        // checked and the other three are not.
        QTest::newRow("empty store") << "------"
                                     << "100011";
        QTest::newRow("all one") << "111111"
                                 << "111111";
        QTest::newRow("all zero") << "000000"
                                  << "000000";
        // Only the number 1 checks a box; other nonzero numbers do not count as true.
        QTest::newRow("two is not one") << "222222"
                                        << "000000";
    }
    void loading() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QSettings settings;
        // digitValue() stores the character '1' as the integer 1. A '-' skips the write and leaves
        // the key absent.
        for (int i = 0; i < 6; ++i)
            if (stored[i] != '-') settings.setValue(kKeys[i], stored[i].digitValue());
        KvPreferencesDialog dialog;
        QCOMPARE(checkedPattern(&dialog), shown);
    }

    void okWritesEveryKeyAsZeroOrOne() {
        // The boxes load as "100001", because the stored 2 leaves Tooltips unchecked. Checking box
        // 1 makes that "110001", which OK then writes for all six keys, replacing the 2 with 0.
        QSettings().setValue("ENABLE_TOOLTIP", 2);
        KvPreferencesDialog dialog;
        boxFor(&dialog, 1)->setChecked(true);
        press(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(storedPattern(), QString("110001"));
        QVERIFY(editorSettingsFileText().contains("ENABLE_TOOLTIP=0\n"));
        QVERIFY(editorSettingsFileText().contains("USE_LAYER_MASK=1\n"));
    }

    void cancelWritesNothing() {
        KvPreferencesDialog dialog;
        // This box starts checked on an empty store, so clearing it is a real change that Cancel
        // has to discard. Even the defaults must stay unwritten.
        boxFor(&dialog, 0)->setChecked(false);
        press(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(storedPattern(), QString("------"));
    }

    void titlesAndLayout() {
        KvPreferencesDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Preferences"));
        QStringList groups;
        for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) groups << group->title();
        // The count rules out extra groups, and the lookup by title does not depend on the order
        // in which they are found.
        QCOMPARE(groups.size(), 3);
        QVERIFY(groups.contains("General") && groups.contains("Auto Layer") && groups.contains("Misc."));
        QVERIFY(dialog.isModal());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    }
};
KV_QT_TEST(KvPreferencesDialogTest);
#include "kv_preferences_dialog_test.moc"
