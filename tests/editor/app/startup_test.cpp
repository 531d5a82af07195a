// The start-up and the file mode: a missing engine ends with the report and
// exit -2; OK on a TIFF writes the mask as its alpha channel; Cancel, bad
// files and failed saves end with -1 and leave the file as it was.
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "app/editor_startup.h"
#include "app/picture_file.h"
#include "editor/support/fake_engine.h"
#include "editor/support/modal_answer.h"
#include "editor/support/qt_test_registry.h"

namespace {

// Stands in for the main window: closes itself at once with the given
// result, after writing a ramp into the mask when asked.
class ScriptedWindow : public QWidget, public KvEditorWindow {
public:
    // Keeps a copy of the plane description, whose pointers still lead to the editor's buffers.
    // The close is deferred to the event loop, when runEditor already owns the window.
    ScriptedWindow(const KvPlanes& planes, int result, bool paintMask)
        : planes_(planes), result_(result), paintMask_(paintMask) {
        QTimer::singleShot(0, this, [this] { finish(); });
    }
    QWidget* widget() override { return this; }
    bool doPreProcessing(bool startup) override { return startup; }
    bool handleSpaceKey(bool) override { return false; }
    int result() const override { return result_; }
    bool colorsAdjusted() const override { return false; }
    void updateProgress(int, int) override {}
    static bool everBuilt;

private:
    void finish() {
        // Without painting, the mask stays as the start-up prepared it, which
        // okWithoutChangesMakesEveryPixelKept relies on.
        if (paintMask_)
            for (int y = 0; y < planes_.height; ++y)
                for (int x = 0; x < planes_.width; ++x)
                    planes_.mask[y * planes_.maskBytesPerLine + x] = uchar((x * 37 + y * 11) & 0xff);
        close();
    }
    KvPlanes planes_;
    int result_;
    bool paintMask_;
};
bool ScriptedWindow::everBuilt = false;

// The window's result and the paint flag are captured by value for the later call; told is a
// pointer, so the caller's list must live until runEditor returns.
KvStartupHooks hooksWith(int windowResult, bool paintMask, QStringList* told) {
    KvStartupHooks hooks = defaultStartupHooks();
    hooks.makeBinding = [] { return std::make_unique<KvImProc>(FakeEngine::exports()); };
    hooks.makeWindow = [=](const KvPlanes& planes) -> std::unique_ptr<KvEditorWindow> {
        ScriptedWindow::everBuilt = true;
        return std::make_unique<ScriptedWindow>(planes, windowResult, paintMask);
    };
    hooks.tellUser = [told](const QString& text) { told->append(text); };
    return hooks;
}

QApplication& app() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// A file that cannot be opened gives an empty array, while a real hash has 32 bytes, so a file
// that has vanished does not compare equal to its earlier hash.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Writes a 23 x 17 picture without alpha whose red gives the column and green the row. The largest
// values are 22 * 10 = 220 and 16 * 12 = 192, so nothing overflows 8 bits. Returns an empty path
// if the TIFF could not be saved.
QString writeTestPicture(const QString& folder, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(23, 17, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 10, y * 12, 90));
    const QString path = folder + "/picture.tif";
    if (!picture.convertToFormat(format).save(path, "TIFF")) return {};
    return path;
}

QStringList fileModeArguments(const QString& path) { return {"kvvarnel4_x64", "file", path}; }

// A TIFF header that claims a picture of 60000 x 60000 RGB pixels.
QByteArray hugeTiffHeader() {
    // The length is given because the literal contains zero bytes, at which a plain string would
    // end. "II" means low byte first, and the last four bytes put the directory at offset 8.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    // Low byte first, to match the header: 60000 is 0xEA60 and is stored as 60 EA.
    auto u16 = [&](quint16 v) { tiff.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) tiff.append(char((v >> (8 * i)) & 0xff));
    };
    // One directory entry of 12 bytes: tag, type, count and value. Type 3 is a 16-bit number,
    // which sits in the first two bytes of the value field and is padded to four.
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(quint16(value));
            u16(0);
        } else u32(value);
    };
    // The number of entries, which must match the calls below. TIFF wants them in ascending order
    // of tag.
    u16(9);
    entry(256, 4, 1, 60000);  // width
    entry(257, 4, 1, 60000);  // height
    entry(258, 3, 1, 8);      // bits per sample
    entry(259, 3, 1, 1);      // no compression
    entry(262, 3, 1, 2);      // RGB
    // The directory ends at 8 + 2 + 9 * 12 + 4 = 122, so offset 200 falls into the zero bytes
    // appended at the end and the strip starts inside the file.
    entry(273, 4, 1, 200);    // strip offset
    entry(277, 3, 1, 3);      // samples per pixel
    entry(278, 4, 1, 60000);  // rows per strip
    entry(279, 4, 1, 60000u * 60000u * 3u / 4u);
    // No further page follows.
    u32(0);
    tiff.append(QByteArray(256, '\0'));
    return tiff;
}

}  // namespace

// The tests that save compare the file's hash or pixels afterwards; those that must stop earlier
// check that no window was built.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row too, so everBuilt speaks for the current run alone.
    void init() {
        FakeEngine::reset();
        ScriptedWindow::everBuilt = false;
    }

    // Two ways to fail: a library that cannot be loaded, and one that loads but lacks a function
    // the binding asks for. The detail text tells them apart.
    void missingEngineShowsTheReportAndEndsWithMinusTwo_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no library") << "/no/such/folder/libkvivarnel40.so"
                                    << "cannot load image processing engine";
        QTest::newRow("library without an export") << KV_ENGINE_WITHOUT_BBOX << "Failed to get kvMaskBBox function!";
    }
    void missingEngineShowsTheReportAndEndsWithMinusTwo() {
        QFETCH(QString, library);
        QFETCH(QString, detail);
        QStringList told;
        KvStartupHooks hooks = hooksWith(KV_WINDOW_OK, false, &told);
        // Puts real library loading back in place of the fake engine, so the binding's own error
        // text reaches the report.
        hooks.makeBinding = [library] { return std::make_unique<KvImProc>(library); };
        QString text, informative;
        // Has to be set up before the run, which blocks while the report is open. The texts are
        // copied out before the click closes the box.
        answerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            text = box->text();
            informative = box->informativeText();
            box->button(QMessageBox::Cancel)->click();
        });
        // The picture does not exist, yet the result is -2 and not -1: the engine is checked
        // before the file is read.
        QCOMPARE(runEditor(app(), fileModeArguments("unused.tif"), hooks), -2);
        QCOMPARE(text, QString("Proc Engine Not Found - Error Code: 2000"));
        QVERIFY2(informative.startsWith(detail + "<p>"), qPrintable(informative));
        QVERIFY(!ScriptedWindow::everBuilt);
    }

    void anyOtherBindingFailureHasAnEmptyDetail() {
        QStringList told;
        KvStartupHooks hooks = hooksWith(KV_WINDOW_OK, false, &told);
        // Throws something that is not a std::exception, so there is no text to pass on. The
        // return type is spelled out because the body returns nothing to deduce it from.
        hooks.makeBinding = []() -> std::unique_ptr<KvImProc> { throw 42; };
        QString informative;
        answerNextModal([&](QWidget* modal) {
            informative = qobject_cast<QMessageBox*>(modal)->informativeText();
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click();
        });
        QCOMPARE(runEditor(app(), fileModeArguments("unused.tif"), hooks), -2);
        // The report begins directly with the markup that otherwise follows the detail.
        QVERIFY(informative.startsWith("<p>"));
    }

    void okWritesTheMaskAsAlpha() {
        QTemporaryDir dir;
        const QString path = writeTestPicture(dir.path());
        QStringList told;
        QCOMPARE(runEditor(app(), fileModeArguments(path), hooksWith(KV_WINDOW_OK, true, &told)), 0);
        QVERIFY(told.isEmpty());
        // Qt's own reader checks the alpha, because readPictureFile shows pixels opaque and could
        // not reveal it.
        const QImage withAlpha = QImage(path, "TIFF").convertToFormat(QImage::Format_ARGB32);
        QVERIFY(withAlpha.hasAlphaChannel());
        // Read back as the editor reads it: colours are kept also where the
        // alpha is low or 0, so the cut-out can be edited again.
        const QImage saved = readPictureFile(path).picture;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x) {
                const QRgb p = saved.pixel(x, y);
                // The same formula as the window's: at x = 7, y = 0 it gives 259, stored as 3. The
                // colours come from the other image.
                QCOMPARE(qAlpha(withAlpha.pixel(x, y)), (x * 37 + y * 11) & 0xff);
                QCOMPARE(qRed(p), x * 10);
                QCOMPARE(qGreen(p), y * 12);
            }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture.tif"});
    }

    // The source has no alpha and the window leaves the mask alone, so the 255 in the result comes
    // from the mask the start-up prepared.
    void okWithoutChangesMakesEveryPixelKept() {
        QTemporaryDir dir;
        const QString path = writeTestPicture(dir.path());
        QStringList told;
        QCOMPARE(runEditor(app(), fileModeArguments(path), hooksWith(KV_WINDOW_OK, false, &told)), 0);
        QImage saved = QImage(path, "TIFF").convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x) QCOMPARE(qAlpha(saved.pixel(x, y)), 255);
    }

    void cancelLeavesTheFileUntouched() {
        QTemporaryDir dir;
        const QString path = writeTestPicture(dir.path());
        const QByteArray before = fileHash(path);
        QStringList told;
        // The mask is painted before the cancel, so there is a change that must not reach the
        // file. Cancel gives -1 here, the same code as a failure.
        QCOMPARE(runEditor(app(), fileModeArguments(path), hooksWith(KV_WINDOW_CANCELLED, true, &told)), -1);
        QCOMPARE(fileHash(path), before);
    }

    void otherWindowResultFails() {
        QTemporaryDir dir;
        const QString path = writeTestPicture(dir.path());
        const QByteArray before = fileHash(path);
        QStringList told;
        QCOMPARE(runEditor(app(), fileModeArguments(path), hooksWith(KV_WINDOW_FAILED, true, &told)), -1);
        // Compares the whole list, so a second message would fail the test as well.
        QCOMPARE(told, QStringList{"Error: Exception in Varnel 3"});
        QCOMPARE(fileHash(path), before);
    }

    void badInputEndsWithAClearMessage_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<bool>("secondArgument");
        QTest::addColumn<QString>("message");
        QTest::newRow("no second argument") << QByteArray() << false << "Error: missing input file argument.";
        QTest::newRow("missing file") << QByteArray() << true << "does not exist";
        QTest::newRow("not a picture") << QByteArray("just some text, no picture") << true << "is not a TIFF picture";
        // The length keeps the zero bytes. The header points to a directory at offset 8 that
        // announces one entry, and the file ends there.
        QTest::newRow("truncated TIFF") << QByteArray("II*\0\x08\0\0\0\x01\0", 10) << true << "";
        // 60000 * 60000 pixels would take 14.4 GB at four bytes each, while the file has a few
        // hundred bytes; the claim must end in a message, not in a crash.
        QTest::newRow("too large") << hugeTiffHeader() << true << "fail to allocate memory";
    }
    void badInputEndsWithAClearMessage() {
        QFETCH(QByteArray, content);
        QFETCH(bool, secondArgument);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("input.tif");
        // Rows without content leave the path unused, which is what makes the file missing. The
        // inner scope closes the file, so its bytes are on disk before the run.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QStringList told;
        // Without the word "file", the path stands where the mode is expected and nothing follows
        // it. The shared-memory mode is started with the program name alone.
        const QStringList arguments = secondArgument ? fileModeArguments(path) : QStringList{"kvvarnel4_x64", path};
        QCOMPARE(runEditor(app(), arguments, hooksWith(KV_WINDOW_OK, false, &told)), -1);
        // Guards told[0] in the next line, since a failed QCOMPARE leaves the test.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("Error: ") && told[0].contains(message), qPrintable(told[0]));
        QVERIFY(!ScriptedWindow::everBuilt);
        if (!content.isEmpty()) QCOMPARE(QFile(path).size(), qint64(content.size()));
    }

    void greyAndSixteenBitFilesOpenAsEightBitColour_data() {
        // The format travels as an int and is cast back in the test, so the enum needs no metatype
        // of its own.
        QTest::addColumn<int>("format");
        QTest::newRow("grey 8") << int(QImage::Format_Grayscale8);
        QTest::newRow("grey 16") << int(QImage::Format_Grayscale16);
        QTest::newRow("colour 16") << int(QImage::Format_RGBA64);
    }
    void greyAndSixteenBitFilesOpenAsEightBitColour() {
        QFETCH(int, format);
        QTemporaryDir dir;
        const QString path = writeTestPicture(dir.path(), QImage::Format(format));
        // Separates a picture that Qt could not write from one that the editor could not read.
        QVERIFY(!path.isEmpty());
        const QImage picture = readPictureFile(path).picture;
        // The same format comes out for grey and 16-bit sources, so the code behind the reader has
        // one pixel layout to handle.
        QCOMPARE(picture.format(), QImage::Format_ARGB32);
        QCOMPARE(picture.size(), QSize(23, 17));
    }

    // A disk that fills up during the save: simulated by a file-size limit,
    // which binds root too.
    void failedSaveLeavesTheOriginalByteIdentical() {
        QTemporaryDir dir;
        const QString path = writeTestPicture(dir.path());
        const QByteArray before = fileHash(path);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Lowers the soft limit and keeps the hard one, because an ordinary process could not
        // raise a hard limit again. 23 * 17 pixels with four samples take 1564 bytes uncompressed,
        // so the save runs into 512.
        small.rlim_cur = 512;
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that the save can report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        QStringList told;
        // The code is stored and checked later: a failed check here would leave the test with the
        // limit still in force for the tests after it.
        const int code = runEditor(app(), fileModeArguments(path), hooksWith(KV_WINDOW_OK, true, &told));
        // The limit goes back before the signal handler, so no write can meet the small limit with
        // the default action in place.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(code, -1);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("Error: cannot save"), qPrintable(told[0]));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture.tif"});
    }

    void saveIntoAReadOnlyFolderFails() {
        // Root ignores the folder's permissions, so the save would succeed and the test would say
        // nothing.
        if (geteuid() == 0) QSKIP("root writes into read-only folders");
        QTemporaryDir dir;
        const QString path = writeTestPicture(dir.path());
        const QByteArray before = fileHash(path);
        // The picture itself stays writable; what is denied is creating or replacing entries in
        // its folder. The expected failure therefore shows that the save does not fall back to
        // writing over the original in place.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QStringList told;
        const int code = runEditor(app(), fileModeArguments(path), hooksWith(KV_WINDOW_OK, true, &told));
        // Restored before the checks, which may leave the test early; otherwise QTemporaryDir
        // could not delete the picture.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(code, -1);
        QCOMPARE(fileHash(path), before);
    }
};

// As the class lives in a .cpp file, its moc output is included right after this line.
KV_QT_TEST(StartupTest);
#include "startup_test.moc"
