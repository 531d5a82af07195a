// The editor's whole need for a picture, counted plane by plane, and the
// refusal above a limit in both run modes, before the window is built.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include "app/editor_memory.h"
#include "app/editor_startup.h"
#include "binding/kv_im_proc.h"
#include "editor/support/fake_engine.h"
#include "editor/support/qt_test_registry.h"
#include "ipc/kv_ipc_params.h"

namespace {

class NeverWindow : public QWidget, public KvEditorWindow {
public:
    QWidget* widget() override { return this; }
    bool doPreProcessing(bool) override { return true; }
    bool handleSpaceKey(bool) override { return false; }
    int result() const override { return KV_WINDOW_CANCELLED; }
    bool colorsAdjusted() const override { return false; }
    void updateProgress(int, int) override {}
};

QApplication& app() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Start-up hooks over the fake engine whose window records that it was built:
// a refused picture must never reach it.
KvStartupHooks hooksRecordingTheWindow(bool& built) {
    KvStartupHooks hooks = defaultStartupHooks();
    hooks.makeBinding = [] { return std::make_unique<KvImProc>(FakeEngine::exports()); };
    hooks.makeWindow = [&built](const KvPlanes&) -> std::unique_ptr<KvEditorWindow> {
        built = true;
        return std::make_unique<NeverWindow>();
    };
    return hooks;
}

}  // namespace

class EditorMemoryTest : public QObject {
    Q_OBJECT
private slots:
    // Per picture: a 32-bit plane A = 4 w h and an 8-bit plane M with rows
    // padded to 4 bytes. The editor holds the colour copy (A), four display
    // images (4 A), the marks (M) and eight undo copies (8 M); in file mode
    // also the picture (A) and the mask (M).
    void needCountsEveryPlane_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("file");
        QTest::addColumn<qint64>("need");
        // A = 1 GiB, M = 256 MiB: 6 A + 10 M, 5 A + 9 M.
        QTest::newRow("16384 x 16384, file") << 16384 << 16384 << true << qint64(9126805504);
        QTest::newRow("16384 x 16384, plug-in") << 16384 << 16384 << false << qint64(7784628224);
        // A one-pixel column pads each 8-bit row to 4 bytes: M = A = 64 MiB.
        QTest::newRow("1 x 16777216, file") << 1 << 16777216 << true << qint64(1073741824);
        QTest::newRow("1 x 16777216, plug-in") << 1 << 16777216 << false << qint64(939524096);
        // A = 60, M = 8 x 3 = 24: 300 + 216.
        QTest::newRow("5 x 3, plug-in") << 5 << 3 << false << qint64(516);
        QTest::newRow("empty") << 0 << 3 << true << qint64(0);
    }
    void needCountsEveryPlane() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, file);
        QFETCH(qint64, need);
        QCOMPARE(editorMemoryNeed(QSize(width, height), file ? KvPlaneOwner::Editor : KvPlaneOwner::Plugin), need);
    }

    void needAboveTheLimitIsRefusedWithItsFigures() {
        const QSize size(1, 16777216);
        const qint64 need = editorMemoryNeed(size, KvPlaneOwner::Editor);
        requireEditorMemory(size, KvPlaneOwner::Editor, need);
        try {
            requireEditorMemory(size, KvPlaneOwner::Editor, need - 1);
            QFAIL("a need above the limit was accepted");
        } catch (const KvTextError& refusal) {
            QCOMPARE(QString::fromUtf8(refusal.what()),
                     QString("Error: editing a picture of 1 x 16777216 pixels needs 1024 MB of memory; this "
                             "computer allows the editor 1023 MB."));
        }
    }

    void limitIsBelowTheMachinesMemory() {
        const qint64 limit = editorMemoryLimit();
        QVERIFY(limit > 0);
        QVERIFY(limit < std::numeric_limits<qint64>::max());
    }

    // File mode: refused from the header, before the picture is read.
    void fileModeRefusesAPictureAboveTheLimit() {
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif");
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path, "TIFF"));
        QStringList told;
        bool built = false;
        KvStartupHooks hooks = hooksRecordingTheWindow(built);
        hooks.tellUser = [&told](const QString& text) { told << text; };
        hooks.memoryLimit = [] { return editorMemoryNeed(QSize(64, 48), KvPlaneOwner::Editor) - 1; };
        QCOMPARE(runEditor(app(), {"kvvarnel4_x64", "file", path}, hooks), -1);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("Error: editing a picture of 64 x 48 pixels needs"), qPrintable(told[0]));
        QVERIFY(!built);
    }

    // Shared-memory mode: the refusal is the record's message.
    void sharedMemoryModeRefusesAPictureAboveTheLimit() {
        QTemporaryDir folder;
        qputenv("TMP", folder.path().toUtf8());
        {
            const int width = 5, height = 3;
            CKVIPC<KvIpcParams> param(kKvIpcParamSegment, 1);
            CKVIPC<unsigned char> mask(kKvIpcMaskSegment, size_t(height) * 8);
            CKVIPC<unsigned char> argb(kKvIpcArgbSegment, size_t(height) * width * 4);
            KvIpcParams& record = *param.getData();
            record.width = width;
            record.height = height;
            record.argbBytesPerLine = width * 4;
            record.maskBytesPerLine = 8;
            kvIpcWriteStatus(record, KVIPC_STATUS_RUNNING);
            bool built = false;
            KvStartupHooks hooks = hooksRecordingTheWindow(built);
            hooks.memoryLimit = [] { return qint64(515); };
            QCOMPARE(runEditor(app(), {"kvvarnel4_x64"}, hooks), -1);
            QVERIFY(!built);
            QCOMPARE(int(kvIpcReadStatus(record)), int(KVIPC_STATUS_ERROR));
            QCOMPARE(QString::fromLatin1(record.message),
                     QString("Error: editing a picture of 5 x 3 pixels needs 1 MB of memory; this computer allows "
                             "the editor 0 MB."));
        }
        qunsetenv("TMP");
    }
};

KV_QT_TEST(EditorMemoryTest);
#include "editor_memory_test.moc"
