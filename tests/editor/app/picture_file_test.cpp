// The file mode keeps the user's file whole: OK writes the mask as the alpha
// of the first page in the file's own form (depth, grey or colour,
// compression, predictor, strips or tiles, byte order, orientation and
// every tag) and copies every other page as it was; the views show the
// stored colours, not the picture through an alpha it already had; a file
// changed on disk meanwhile is not overwritten; kinds of file the editor
// cannot write back whole are refused before the window opens.
#include <sys/stat.h>
#include <utime.h>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/editor_startup.h"
#include "app/picture_file.h"
#include "binding/kv_im_proc.h"
#include "editor/support/fake_engine.h"
#include "editor/support/qt_test_registry.h"
#include "editor/support/tiff_variants.h"

// Runs the editor's file mode inside the test process on TIFFs written or copied into a temporary
// folder, then compares the file on disk with what it held before. runFileMode swaps in a fake
// engine, a window that closes itself and a list that collects messages, so a run needs no user.
// What a test wants to know about the window it reads from static fields, which outlive the window
// built inside the run. A copy or the samples of the old file must be taken before the run,
// because OK rewrites it. Declaring the variant as a metatype lets Qt Test carry it as a column of
// data rows.
Q_DECLARE_METATYPE(KvTiffVariant)

namespace {

// The expected alpha at an upright position, folded into 0..255. The two axes have different
// steps, so swapped or shifted coordinates show up: ramp(2, 1) is 74 + 11 = 85, ramp(1, 2) is 37 +
// 22 = 59, and ramp(7, 0) is 259, which wraps to 3.
int ramp(uint32_t x, uint32_t y) { return int((x * 37 + y * 11) & 0xff); }

// Stands in for the main window: paints the ramp into the mask in the
// picture's upright coordinates, lets the test act on the picture, and
// closes with OK.
class RampWindow : public QWidget, public KvEditorWindow {
public:
    // Copies the description of the planes, not the pixels: writes through planes_ land in the
    // caller's buffers, which must outlive the window.
    RampWindow(const KvPlanes& planes, std::function<void(const KvPlanes&)> beforeOk)
        : planes_(planes), beforeOk_(std::move(beforeOk)) {
        // A zero timer runs finish() from the event loop, after the constructor has returned and
        // the caller holds the window. With this as its context, the timer is dropped if the
        // window is destroyed first.
        QTimer::singleShot(0, this, [this] { finish(); });
    }
    QWidget* widget() override { return this; }
    bool doPreProcessing(bool startup) override { return startup; }
    bool handleSpaceKey(bool) override { return false; }
    // Reporting OK sends a run that reached the window on to the save, so a nonzero exit code
    // after that point comes from the save.
    int result() const override { return KV_WINDOW_OK; }
    // Stays false even in the test that edits colours, so that test also shows that the save finds
    // changed pixels without this answer.
    bool colorsAdjusted() const override { return false; }
    void updateProgress(int, int) override {}
    // Static because the window is built inside runEditor, where a test cannot reach it. init()
    // clears it, so true means that the current run got as far as a window.
    static bool everBuilt;
    // Not cleared by init(): the value belongs to the last window built, so read it after a run
    // that is known to have built one.
    static QSize shownSize;

private:
    void finish() {
        // Rows are found through maskBytesPerLine, which may exceed the width; padding bytes at
        // the end of a row are left alone.
        for (int y = 0; y < planes_.height; ++y)
            for (int x = 0; x < planes_.width; ++x) planes_.mask[y * planes_.maskBytesPerLine + x] = uchar(ramp(x, y));
        // Called with the mask painted and the window still open: the editor has read the file and
        // has not saved it yet, which is the moment the tests of a meanwhile changed file need.
        if (beforeOk_) beforeOk_(planes_);
        close();
    }
    KvPlanes planes_;
    std::function<void(const KvPlanes&)> beforeOk_;
};
bool RampWindow::everBuilt = false;
QSize RampWindow::shownSize;

// The file mode as the program runs it, with the window above.
int runFileMode(const QString& path, QStringList* told, std::function<void(const KvPlanes&)> beforeOk = {}) {
    // Starting from the default hooks keeps the rest of the start-up as the program has it; just
    // the three hooks set below differ.
    KvStartupHooks hooks = defaultStartupHooks();
    hooks.makeBinding = [] { return std::make_unique<KvImProc>(FakeEngine::exports()); };
    // Holds beforeOk by value, as the hook is called later, from inside runEditor. The size is
    // noted here because the planes are already upright at this point.
    hooks.makeWindow = [beforeOk](const KvPlanes& planes) -> std::unique_ptr<KvEditorWindow> {
        RampWindow::everBuilt = true;
        RampWindow::shownSize = QSize(planes.width, planes.height);
        return std::make_unique<RampWindow>(planes, beforeOk);
    };
    // Messages go into the caller's list, so a test can check both their number and their text.
    // The list must stay alive until runEditor returns.
    hooks.tellUser = [told](const QString& text) { told->append(text); };
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    // The program name comes first, as in argv, then the word that selects the file mode, then the
    // path. The tests expect 0 after a save and -1 after a refusal or a failed save.
    return runEditor(app, {"kvvarnel4_x64", "file", path}, hooks);
}

// Starts from the defaults of KvTiffVariant and lets change set what differs, so a row states just
// its own deviation: "16-bit RGB" sets bits to 16 and leaves the rest. An empty change is skipped,
// since calling an empty std::function throws.
KvTiffVariant variant(const char* name, std::function<void(KvTiffVariant&)> change = {}) {
    KvTiffVariant v;
    v.name = name;
    if (change) change(v);
    return v;
}

// A file that cannot be opened gives the same empty array as an empty file, so a removed file has
// to be checked with QFile::exists instead.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates and refills an existing file rather than replacing it, which is what the "rewrite"
// case needs. A failed check here marks the test as failed but returns from this helper alone; the
// caller goes on.
void writeContent(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A small file of a kind the editor refuses, all samples 0.
std::string writeOddKind(const std::string& path, uint16_t photometric, uint16_t bits, uint16_t samples,
                         uint16_t planar, uint16_t compression, uint16_t sampleFormat) {
    // Silences libtiff's warnings for the whole process, as the handler is global.
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return "cannot create";
    const uint32_t width = 8, height = 4;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sampleFormat);
    // The whole picture in one strip, or one strip for each plane when the planes are stored
    // apart.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // A palette file needs a colour map with 2^bits entries for each of red, green and blue, so
    // 256 at 8 bits. libtiff copies the arrays, so one zeroed vector can serve three times and die
    // with this block.
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> colourMap(size_t(1) << bits, 0);
        TIFFSetField(tif, TIFFTAG_COLORMAP, colourMap.data(), colourMap.data(), colourMap.data());
    }
    // Asked for after the fields are set, because the size follows from them: 8 pixels take 1 byte
    // at one bit, 32 bytes as 8-bit CMYK and 96 bytes as three 32-bit samples. With planes apart
    // it is the row of one plane, 8 bytes.
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)), 0);
    // Separate planes are written one after another, so 3 samples and 4 rows make 12 scanlines;
    // interleaved samples need a single pass of 4.
    const int planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t y = 0; y < height; ++y)
            if (TIFFWriteScanline(tif, row.data(), y, uint16_t(plane)) < 0) return TIFFClose(tif), "cannot write";
    // Closing writes the directory, without which the file could not be read. The failure path
    // above closes too, so the handle does not leak. An empty string means success.
    TIFFClose(tif);
    return {};
}

}  // namespace

// Functions ending in _data supply the rows for the test of the same name. Each test works in its
// own QTemporaryDir, which removes the files when the test returns, also after a failed check.
class PictureFileTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row as well as before each plain test, so no row sees
    // the flag or engine state of the one before.
    void init() {
        FakeEngine::reset();
        RampWindow::everBuilt = false;
    }

    void okKeepsTheFileWhole_data() {
        // The column name must match the name in QFETCH, and the type must be the one streamed
        // into the row.
        QTest::addColumn<KvTiffVariant>("kind");
        const KvTiffVariant kinds[] = {
            variant("8-bit RGB"),
            variant("8-bit RGB, LZW with predictor",
                    [](auto& v) { v.compression = COMPRESSION_LZW, v.predictor = PREDICTOR_HORIZONTAL; }),
            variant("8-bit RGBA unassociated, Deflate",
                    [](auto& v) { v.alphaKind = EXTRASAMPLE_UNASSALPHA, v.compression = COMPRESSION_ADOBE_DEFLATE; }),
            variant("8-bit RGBA associated", [](auto& v) { v.alphaKind = EXTRASAMPLE_ASSOCALPHA; }),
            variant("16-bit RGB", [](auto& v) { v.bits = 16; }),
            variant("16-bit RGB, LZW with predictor",
                    [](auto& v) { v.bits = 16, v.compression = COMPRESSION_LZW, v.predictor = PREDICTOR_HORIZONTAL; }),
            variant("16-bit RGBA, Deflate",
                    [](auto& v) {
                        v.bits = 16, v.alphaKind = EXTRASAMPLE_UNASSALPHA, v.compression = COMPRESSION_DEFLATE;
                    }),
            variant("16-bit RGB, big-endian", [](auto& v) { v.bits = 16, v.bigEndian = true; }),
            variant("8-bit grey", [](auto& v) { v.colours = 1; }),
            variant("16-bit grey, PackBits",
                    [](auto& v) { v.colours = 1, v.bits = 16, v.compression = COMPRESSION_PACKBITS; }),
            variant("8-bit grey with alpha", [](auto& v) { v.colours = 1, v.alphaKind = EXTRASAMPLE_UNSPECIFIED; }),
            variant("8-bit grey with an undeclared second sample",
                    [](auto& v) { v.colours = 1, v.alphaKind = EXTRASAMPLE_UNSPECIFIED, v.declareAlpha = false; }),
            variant("three pages", [](auto& v) { v.pages = 3, v.compression = COMPRESSION_LZW; }),
            variant("orientation 3", [](auto& v) { v.orientation = ORIENTATION_BOTRIGHT; }),
            variant("orientation 5", [](auto& v) { v.orientation = ORIENTATION_LEFTTOP; }),
            variant("orientation 6", [](auto& v) { v.orientation = ORIENTATION_RIGHTTOP; }),
            variant("orientation 8", [](auto& v) { v.orientation = ORIENTATION_LEFTBOT; }),
            variant("tiled 8-bit RGB", [](auto& v) { v.tiled = true; }),
            variant("tiled 16-bit grey, LZW",
                    [](auto& v) { v.tiled = true, v.bits = 16, v.colours = 1, v.compression = COMPRESSION_LZW; }),
            variant("description, resolution, ICC, EXIF, private tag", [](auto& v) { v.tags = true; }),
            variant("every tag, 16-bit RGBA, two pages, orientation 6, LZW",
                    [](auto& v) {
                        // Combines features that the other rows try mostly alone, so that their
                        // interplay is covered: the predictor has to work on four 16-bit samples
                        // while the mask is turned and a second page is carried along.
                        v.tags = true, v.bits = 16, v.alphaKind = EXTRASAMPLE_ASSOCALPHA, v.pages = 2,
                        v.orientation = ORIENTATION_RIGHTTOP, v.compression = COMPRESSION_LZW,
                        v.predictor = PREDICTOR_HORIZONTAL;
                    }),
        };
        for (const KvTiffVariant& kind : kinds) QTest::newRow(kind.name.c_str()) << kind;
    }
    // Keeps a copy of the file, runs the editor, and lets compareWrittenBack judge the pair with
    // ramp as the expected alpha.
    void okKeepsTheFileWhole() {
        QFETCH(KvTiffVariant, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif"), before = dir.filePath("before.tif");
        const std::string made = writeTiffVariant(QFile::encodeName(path).toStdString(), kind);
        QVERIFY2(made.empty(), made.c_str());
        QVERIFY(QFile::copy(path, before));
        QStringList told;
        QCOMPARE(runFileMode(path, &told), 0);
        QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
        // Orientations 5 to 8 swap the axes and LEFTTOP is 5, so one comparison separates them
        // from 1 to 4. A file of 20 x 10 would show as 10 x 20 under orientation 6 and as 20 x 10
        // under orientation 3.
        const bool turned = kind.orientation >= ORIENTATION_LEFTTOP;
        QCOMPARE(RampWindow::shownSize, turned ? QSize(kind.height, kind.width) : QSize(kind.width, kind.height));
        // An empty result means that the files agree; otherwise the text says what differs and
        // becomes the failure message.
        const std::string why =
            compareWrittenBack(QFile::encodeName(before).toStdString(), QFile::encodeName(path).toStdString(), ramp);
        QVERIFY2(why.empty(), why.c_str());
        // Hidden files are listed too, so a temporary file left by the save is noticed even if its
        // name starts with a dot. The list is sorted by name, hence the order here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"before.tif", "picture.tif"}));
    }

    // The views show the stored colours, opaque, upright: an alpha the file
    // already has does not hide what OK writes the new alpha over.
    void theViewsShowTheStoredColours_data() {
        QTest::addColumn<KvTiffVariant>("kind");
        const KvTiffVariant kinds[] = {
            variant("8-bit RGBA", [](auto& v) { v.alphaKind = EXTRASAMPLE_UNASSALPHA; }),
            variant("8-bit RGBA associated, orientation 6",
                    [](auto& v) { v.alphaKind = EXTRASAMPLE_ASSOCALPHA, v.orientation = ORIENTATION_RIGHTTOP; }),
            variant("16-bit RGB, orientation 8", [](auto& v) { v.bits = 16, v.orientation = ORIENTATION_LEFTBOT; }),
            variant("16-bit grey with alpha, tiled",
                    [](auto& v) { v.bits = 16, v.colours = 1, v.alphaKind = EXTRASAMPLE_UNASSALPHA, v.tiled = true; }),
        };
        for (const KvTiffVariant& kind : kinds) QTest::newRow(kind.name.c_str()) << kind;
    }
    // Calls the reader directly, without a window or a save, so a failure here points at the
    // reading side.
    void theViewsShowTheStoredColours() {
        QFETCH(KvTiffVariant, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif");
        QVERIFY(writeTiffVariant(QFile::encodeName(path).toStdString(), kind).empty());
        const QImage shown = readPictureFile(path).picture;
        // 16-bit samples are expected rounded to the nearest 8-bit value, not cut off: 65535 / 257
        // is 255, 25828 gives 100 and 25829 gives 101.
        auto eightBit = [&](uint16_t v) { return kind.bits == 8 ? int(v) : int(std::lround(v / 257.0)); };
        for (uint32_t y = 0; y < kind.height; ++y)
            for (uint32_t x = 0; x < kind.width; ++x) {
                // The loop walks the stored positions and looks up where each one must appear.
                // Under orientation 6 the stored row 0 is the right edge, so in a file 4 rows high
                // the stored pixel (2, 0) shows at (3, 2).
                uint32_t ux = 0, uy = 0;
                uprightPosition(kind.orientation, kind.width, kind.height, x, y, &ux, &uy);
                const QRgb pixel = shown.pixel(int(ux), int(uy));
                const int r = eightBit(variantSample(x, y, 0, 0, kind.bits));
                // A grey file has a single colour sample, which must appear equally in red, green
                // and blue.
                const int g = kind.colours == 1 ? r : eightBit(variantSample(x, y, 1, 0, kind.bits));
                const int b = kind.colours == 1 ? r : eightBit(variantSample(x, y, 2, 0, kind.bits));
                QCOMPARE(qAlpha(pixel), 255);
                QCOMPARE(qRed(pixel), r);
                QCOMPARE(qGreen(pixel), g);
                QCOMPARE(qBlue(pixel), b);
            }
    }

    // Colour recovery or desaturation change the colours the editor shows:
    // those pixels are written at the file's depth, every other sample stays
    // as the file had it.
    void changedColoursAreWrittenAtTheFilesDepth() {
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif");
        // 16 bits are needed here: an untouched sample that had passed through the 8-bit view
        // would come back as a multiple of 257 and fail the comparison.
        const KvTiffVariant kind = variant("16-bit RGB", [](auto& v) { v.bits = 16; });
        QVERIFY(writeTiffVariant(QFile::encodeName(path).toStdString(), kind).empty());
        const std::vector<uint16_t> before = firstPageSamples(QFile::encodeName(path).toStdString());
        QStringList told;
        QCOMPARE(runFileMode(path, &told,
                             [](const KvPlanes& planes) {
                                 // The row step is in bytes, so it is added before the cast; the 3
                                 // after the cast counts whole pixels. This is pixel (3, 2). Green
                                 // keeps its value, so one pixel holds both changed and unchanged
                                 // samples.
                                 QRgb* pixel = reinterpret_cast<QRgb*>(planes.argb + 2 * planes.argbBytesPerLine) + 3;
                                 *pixel = qRgba(10, qGreen(*pixel), 200, qAlpha(*pixel));
                             }),
                 0);
        const std::vector<uint16_t> after = firstPageSamples(QFile::encodeName(path).toStdString());
        // Three samples a pixel become four, as the mask is added as alpha.
        QCOMPARE(after.size(), before.size() / 3 * 4);
        for (uint32_t y = 0; y < kind.height; ++y)
            for (uint32_t x = 0; x < kind.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t was = before[(y * kind.width + x) * 3 + c];
                    const uint16_t now = after[(y * kind.width + x) * 4 + c];
                    // Green of the edited pixel counts as unchanged: it must keep its full 16-bit
                    // value although red and blue beside it are rewritten.
                    const bool changed = x == 3 && y == 2 && c != 1;
                    // The factor 257 spreads 8 bits over 16 and takes 255 to 65535, so red 10
                    // becomes 2570 and blue 200 becomes 51400.
                    QCOMPARE(now, changed ? uint16_t((c == 0 ? 10 : 200) * 257) : was);
                }
    }

    // A first page whose link to the next page cannot be read (a page the
    // fuzz target made): libtiff reads the page but counts no page at all.
    // OK writes the page back instead of a file without pages.
    void anUnreadableLinkAfterTheFirstPageKeepsThePage() {
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif");
        const QString source =
            QString(KV_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_picture_file/first-page-link-unreadable.tif";
        QVERIFY(QFile::copy(source, path));
        const std::vector<uint16_t> before = firstPageSamples(QFile::encodeName(source).toStdString());
        // One column, six rows, three samples: 18 values. This pins the shape of the corpus file
        // before the loops below index by it.
        QCOMPARE(before.size(), size_t(1 * 6 * 3));
        QStringList told;
        QCOMPARE(runFileMode(path, &told), 0);
        QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
        const std::vector<uint16_t> after = firstPageSamples(QFile::encodeName(path).toStdString());
        QCOMPARE(after.size(), size_t(1 * 6 * 4));
        for (uint32_t y = 0; y < 6; ++y) {
            for (int c = 0; c < 3; ++c) QCOMPARE(after[y * 4 + c], before[y * 3 + c]);
            // The alpha is the fourth sample of each row, and with one column x is 0: row 5 has
            // its alpha at index 23 and expects 55.
            QCOMPARE(int(after[y * 4 + 3]), ramp(0, y));
        }
    }

    // A page whose EXIF link points at the file's header: its "EXIF data"
    // (the header's bytes read as tags) cannot be copied. OK says so and
    // leaves the file as it was, with no half-written copy beside it; the
    // half-built directory of the new file is dropped, not written (libtiff
    // aborted the program writing it).
    void aPageWhoseExifDataCannotBeCopiedLeavesTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif");
        QVERIFY(QFile::copy(QString(KV_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_picture_file/exif-link-to-the-header.tif",
                            path));
        // QFile::copy carries the source's permissions over. Making the copy writable means the
        // save cannot fail for lack of access, so the failure checked below has to come from the
        // EXIF data.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = contentOf(path);
        QStringList told;
        QCOMPARE(runFileMode(path, &told), -1);
        // Checked first, because a failed QCOMPARE leaves the test and so keeps told[0] from being
        // read in an empty list.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("Error: cannot save") && told[0].contains("cannot be copied"), qPrintable(told[0]));
        QCOMPARE(contentOf(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Another program changes the file while the editor is open: OK writes
    // nothing, says so, and the other program's file stays as it made it.
    void aFileChangedMeanwhileIsNotOverwritten_data() {
        // The word picks the branch in the test below; a word that is not matched there falls into
        // the last branch, which removes the file.
        QTest::addColumn<QString>("change");
        QTest::newRow("replaced by another file") << "replace";
        QTest::newRow("rewritten in place, same size") << "rewrite";
        QTest::newRow("only its time changed") << "touch";
        QTest::newRow("removed") << "remove";
    }
    void aFileChangedMeanwhileIsNotOverwritten() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.tif");
        QVERIFY(writeTiffVariant(QFile::encodeName(path).toStdString(), variant("8-bit RGB")).empty());
        QByteArray theirs = contentOf(path);
        // Flipping bits in the last byte gives content of the same size that is sure to differ, so
        // the size alone cannot reveal the change.
        theirs[theirs.size() - 1] = char(theirs.back() ^ 0x5a);
        QStringList told;
        // Runs inside the window just before it closes. Capturing by reference works because
        // runFileMode returns before the locals go. A failed check in here leaves the lambda, not
        // the test.
        const int code = runFileMode(path, &told, [&](const KvPlanes&) {
            if (change == "replace") {
                writeContent(dir.filePath("other.tif"), theirs);
                // The system call replaces an existing target in one step, while QFile::rename
                // refuses one. The path then leads to a different file.
                QCOMPARE(::rename(QFile::encodeName(dir.filePath("other.tif")).constData(),
                                  QFile::encodeName(path).constData()),
                         0);
            } else if (change == "rewrite") {
                // Lets the clock move on, so the rewritten file gets a modification time that
                // differs from the one the editor saw.
                QTest::qWait(20);
                writeContent(path, theirs);
            } else if (change == "touch") {
                utimbuf times{1000000000, 1000000000};
                QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
                // The bytes were not changed in this case, so the expected content is taken from
                // disk again, without the flipped byte. The save must refuse even so: a new time
                // is enough.
                theirs = contentOf(path);
            } else {
                // A save that simply wrote its result would bring the file back; the check after
                // the run demands that it stays gone.
                QVERIFY(QFile::remove(path));
            }
        });
        QCOMPARE(code, -1);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("Error: cannot save") && told[0].contains("no longer the one the editor read"),
                 qPrintable(told[0]));
        if (change == "remove") QVERIFY(!QFile::exists(path));
        else QCOMPARE(contentOf(path), theirs);
        // The renamed file has taken the place of picture.tif, so one entry is left in the
        // "replace" case too; a leftover of the refused save would raise the count.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), change == "remove" ? 0 : 1);
    }

    // Kinds the editor cannot write back whole end before the window opens,
    // with a message naming the file, and the file is not touched.
    void kindsThatCannotBeKeptWholeAreRefused_data() {
        QTest::addColumn<int>("photometric");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("planar");
        QTest::addColumn<int>("compression");
        QTest::addColumn<int>("sampleFormat");
        // Qt Test wants the streamed type to match the column, here int, so the constants are held
        // as int and narrowed to 16 bits in the test.
        const int contig = PLANARCONFIG_CONTIG, none = COMPRESSION_NONE, uint = SAMPLEFORMAT_UINT;
        QTest::newRow("bilevel") << int(PHOTOMETRIC_MINISBLACK) << 1 << 1 << contig << none << uint;
        QTest::newRow("white is 0") << int(PHOTOMETRIC_MINISWHITE) << 8 << 1 << contig << none << uint;
        QTest::newRow("palette") << int(PHOTOMETRIC_PALETTE) << 8 << 1 << contig << none << uint;
        QTest::newRow("CMYK") << int(PHOTOMETRIC_SEPARATED) << 8 << 4 << contig << none << uint;
        QTest::newRow("32-bit float") << int(PHOTOMETRIC_RGB) << 32 << 3 << contig << none << int(SAMPLEFORMAT_IEEEFP);
        QTest::newRow("planes apart") << int(PHOTOMETRIC_RGB) << 8 << 3 << int(PLANARCONFIG_SEPARATE) << none << uint;
        QTest::newRow("two extra samples") << int(PHOTOMETRIC_RGB) << 8 << 5 << contig << none << uint;
        // The JPEG codec is optional in libtiff. Without it the sample file could not be written,
        // and the row would fail before reaching the editor.
        if (TIFFIsCODECConfigured(COMPRESSION_JPEG))
            QTest::newRow("JPEG") << int(PHOTOMETRIC_RGB) << 8 << 3 << contig << int(COMPRESSION_JPEG) << uint;
    }
    void kindsThatCannotBeKeptWholeAreRefused() {
        QFETCH(int, photometric);
        QFETCH(int, bits);
        QFETCH(int, samples);
        QFETCH(int, planar);
        QFETCH(int, compression);
        QFETCH(int, sampleFormat);
        QTemporaryDir dir;
        const QString path = dir.filePath("odd.tif");
        const std::string made =
            writeOddKind(QFile::encodeName(path).toStdString(), uint16_t(photometric), uint16_t(bits),
                         uint16_t(samples), uint16_t(planar), uint16_t(compression), uint16_t(sampleFormat));
        QVERIFY2(made.empty(), made.c_str());
        const QByteArray before = contentOf(path);
        QStringList told;
        QCOMPARE(runFileMode(path, &told), -1);
        // The window would have answered OK, so the refusal must come before it is built, not from
        // the save.
        QVERIFY(!RampWindow::everBuilt);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("Error: cannot edit " + path + ": "), qPrintable(told[0]));
        QCOMPARE(contentOf(path), before);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that the meta-object that Q_OBJECT declares would be undefined.
KV_QT_TEST(PictureFileTest);
#include "picture_file_test.moc"
