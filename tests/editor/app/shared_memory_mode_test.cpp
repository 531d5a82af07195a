// The shared-memory mode end to end inside one process: the test plays the
// filter plug-in (creates and fills the three segments), the program runs
// with a scripted window and writes its outcome into the record.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/editor_startup.h"
#include "editor/support/fake_engine.h"
#include "editor/support/modal_answer.h"
#include "editor/support/qt_test_registry.h"
#include "ipc/ckvipc.h"
#include "ipc/kv_ipc_params.h"
#include "model/trimap_file.h"

namespace {

// Five pixels padded to eight make the row step differ from the width, so code that confuses the
// two is caught. The mask takes 3 * 8 = 24 bytes and the colours 3 * 5 * 4 = 60.
const int kWidth = 5;  // rows of 8 mask bytes
const int kHeight = 3;

// Changes one byte in each plane and closes with the result it was given, so a test can tell
// whether the editor hands out the segments themselves or copies of them.
class MarkingWindow : public QWidget, public KvEditorWindow {
public:
    MarkingWindow(const KvPlanes& planes, int result) : planes_(planes), result_(result) {
        // Deferred to the event loop, so the window closes after runEditor has received it and not
        // during construction.
        QTimer::singleShot(0, this, [this] {
            // Both values differ from the 255 the segments are filled with, so the marks cannot be
            // mistaken for the starting content.
            planes_.mask[0] = 42;
            planes_.argb[0] = 7;
            close();
        });
    }
    QWidget* widget() override { return this; }
    bool doPreProcessing(bool) override { return true; }
    bool handleSpaceKey(bool) override { return false; }
    int result() const override { return result_; }
    // True for every result, so the rows for cancel and failure show that the record reports
    // changed colours just after OK.
    bool colorsAdjusted() const override { return true; }
    void updateProgress(int, int) override {}

private:
    KvPlanes planes_;
    int result_;
};

// The plug-in's side: three segments, filled as the filter fills them.
struct PluginSegments {
    // Builds the segments before the program runs, as it looks for them by name at start-up. The
    // first size is a number of records, the other two are numbers of bytes.
    PluginSegments()
        : param(kKvIpcParamSegment, 1),
          mask(kKvIpcMaskSegment, size_t(kHeight) * 8),
          argb(kKvIpcArgbSegment, size_t(kHeight) * kWidth * 4) {
        KvIpcParams& r = record();
        r.width = kWidth;
        r.height = kHeight;
        r.argbBytesPerLine = kWidth * 4;
        r.maskBytesPerLine = 8;
        kvIpcWriteStatus(r, KVIPC_STATUS_RUNNING);
        // The count covers the padding as well: 24 bytes, not 15.
        std::fill_n(mask.getData(), kHeight * 8, 255);
        std::fill_n(argb.getData(), kHeight * kWidth * 4, 255);
    }
    // A reference into the segment, not a copy, so reading it after the run shows what the program
    // wrote.
    KvIpcParams& record() { return *param.getData(); }
    CKVIPC<KvIpcParams> param;
    CKVIPC<unsigned char> mask;
    CKVIPC<unsigned char> argb;
};

// Leaves the tellUser hook at its default. The window result is captured by value, since the hook
// is called after this function has returned.
KvStartupHooks hooksWith(int windowResult) {
    KvStartupHooks hooks = defaultStartupHooks();
    hooks.makeBinding = [] { return std::make_unique<KvImProc>(FakeEngine::exports()); };
    hooks.makeWindow = [=](const KvPlanes& planes) -> std::unique_ptr<KvEditorWindow> {
        return std::make_unique<MarkingWindow>(planes, windowResult);
    };
    return hooks;
}

QApplication& app() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// A picture of 48 megapixels: its trimap is above Qt's default allocation
// limit, counted at four bytes a pixel.
const int kLargeWidth = 8000;
const int kLargeHeight = 6000;

// The plug-in's segments for the large picture; the colour segment is never
// touched, so its file stays sparse.
struct LargePluginSegments {
    LargePluginSegments()
        : param(kKvIpcParamSegment, 1),
          mask(kKvIpcMaskSegment, size_t(kLargeHeight) * kLargeWidth),
          argb(kKvIpcArgbSegment, size_t(kLargeHeight) * kLargeWidth * 4) {
        KvIpcParams& r = *param.getData();
        r.width = kLargeWidth;
        r.height = kLargeHeight;
        r.argbBytesPerLine = kLargeWidth * 4;
        // 8000 is a multiple of 4, so the rows have no padding here.
        r.maskBytesPerLine = kLargeWidth;
        kvIpcWriteStatus(r, KVIPC_STATUS_RUNNING);
        // The starting value differs from the 126 and 1 looked up later, so those checks prove
        // that the trimap arrived; the 255 of the KEEP row could not show it alone.
        std::fill_n(mask.getData(), size_t(kLargeHeight) * kLargeWidth, 255);
    }
    CKVIPC<KvIpcParams> param;
    CKVIPC<unsigned char> mask;
    CKVIPC<unsigned char> argb;
};

// Reads a trimap of the picture's size into the mask, as the window's Load
// TriMap/Mask command does, then closes.
class TrimapLoadingWindow : public QWidget, public KvEditorWindow {
public:
    TrimapLoadingWindow(const KvPlanes& planes, const QString& path, QString* error) {
        // Copies the planes, the path and the error pointer into the lambda: the constructor's
        // references may be gone when the timer fires. The string behind error must outlive the
        // run.
        QTimer::singleShot(0, this, [=, this] {
            const TrimapFile file = readTrimapFile(path, QSize(planes.width, planes.height));
            *error = file.ok() ? QString() : file.error;
            // Copies row by row, because QImage pads its scan lines by its own rule while the mask
            // uses maskBytesPerLine. On an error the mask stays as it was and the window still
            // closes with OK, so the test has to look at the error text too.
            if (file.ok())
                for (int y = 0; y < planes.height; ++y)
                    std::copy_n(file.grey.constScanLine(y), planes.width,
                                planes.mask + size_t(y) * planes.maskBytesPerLine);
            close();
        });
    }
    QWidget* widget() override { return this; }
    bool doPreProcessing(bool) override { return true; }
    bool handleSpaceKey(bool) override { return false; }
    int result() const override { return KV_WINDOW_OK; }
    bool colorsAdjusted() const override { return false; }
    void updateProgress(int, int) override {}
};

}  // namespace

// Each test plays both sides in one process, so the segments it creates must stay in scope until
// the record and planes have been checked.
class SharedMemoryModeTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        // Set before a test creates its segments, so that both sides, sharing this process, see
        // the same folder.
        qputenv("TMP", folder_->path().toUtf8());
    }
    void cleanup() {
        // Unset before the folder is deleted, so TMP does not name a folder that is gone.
        qunsetenv("TMP");
        folder_.reset();
    }

    // Maps the window's result to the status in the record: 0 stays 0, 1 stays 1, and -1 becomes 2
    // with a message.
    void outcomeIsWrittenIntoTheRecord_data() {
        QTest::addColumn<int>("windowResult");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("colorChanged");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << 0 << 0 << 1 << "";
        QTest::newRow("cancel") << 1 << 1 << 0 << "";
        QTest::newRow("window failure") << -1 << 2 << 0 << "unknown error from GUI";
    }
    void outcomeIsWrittenIntoTheRecord() {
        QFETCH(int, windowResult);
        QFETCH(int, status);
        QFETCH(int, colorChanged);
        QFETCH(QString, message);
        PluginSegments plugin;
        // The exit code is 0 for all three rows, the failure included: in this mode the plug-in
        // learns the outcome from the record.
        QCOMPARE(runEditor(app(), {"kvvarnel4_x64"}, hooksWith(windowResult)), 0);
        QCOMPARE(int(kvIpcReadStatus(plugin.record())), status);
        QCOMPARE(plugin.record().colorChanged, colorChanged);
        QCOMPARE(QString::fromLatin1(plugin.record().message), message);
        // The window edited the segments in place.
        QCOMPARE(int(plugin.mask.getData()[0]), 42);
        // Holds after cancel and failure as well: the edits are not undone, so the plug-in must go
        // by the status before it uses the planes.
        QCOMPARE(int(plugin.argb.getData()[0]), 7);
    }

    void withoutThePluginItEndsAfterAReport() {
        QString text;
        // Armed before the run, because the message box blocks inside runEditor. The text is
        // copied while the box exists, and the click ends its loop; without it the run would not
        // return.
        answerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            text = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        QCOMPARE(runEditor(app(), {"kvvarnel4_x64"}, hooksWith(0)), -1);
        QVERIFY2(text.endsWith("Error Code: 2007"), qPrintable(text));
    }

    void readsTheTrimapOfA48MegapixelPicture() {
        // COMPUTE everywhere, one KEEP row and one CUT row.
        QImage trimap(kLargeWidth, kLargeHeight, QImage::Format_Grayscale8);
        trimap.fill(126);
        // Rows 10 and 5990 carry values of their own, so a shifted or flipped copy is noticed.
        std::fill_n(trimap.scanLine(10), kLargeWidth, uchar(255));
        std::fill_n(trimap.scanLine(kLargeHeight - 10), kLargeWidth, uchar(1));
        const QString path = folder_->filePath("trimap.png");
        QVERIFY(trimap.save(path));
        // Frees the 48 MB picture before the segments and the program's own copy need memory.
        trimap = QImage();

        LargePluginSegments plugin;
        KvStartupHooks hooks = hooksWith(0);
        // A starting text that is not empty, so the check below also fails if the window never got
        // to load the trimap.
        QString error = "not run";
        // Replaces the window from hooksWith. Capturing by reference is enough, as path and error
        // live until runEditor has returned.
        hooks.makeWindow = [&](const KvPlanes& planes) -> std::unique_ptr<KvEditorWindow> {
            return std::make_unique<TrimapLoadingWindow>(planes, path, &error);
        };
        QCOMPARE(runEditor(app(), {"kvvarnel4_x64"}, hooks), 0);
        QCOMPARE(error, QString());
        QCOMPARE(int(kvIpcReadStatus(*plugin.param.getData())), 0);
        const uchar* mask = plugin.mask.getData();
        QCOMPARE(int(mask[0]), 126);
        QCOMPARE(int(mask[size_t(10) * kLargeWidth + 5]), 255);
        // The last pixel of row 5990, at index 5990 * 8000 + 7999 = 47,927,999; a wrong row step
        // would miss it.
        QCOMPARE(int(mask[size_t(kLargeHeight - 10) * kLargeWidth + kLargeWidth - 1]), 1);
    }

private:
    // Held by pointer so that init() can make a new folder for each row and cleanup() can delete
    // it.
    std::unique_ptr<QTemporaryDir> folder_;
};

KV_QT_TEST(SharedMemoryModeTest);
#include "shared_memory_mode_test.moc"
