// The engine binding: which exports it refuses to go without and with what
// text, loading the real library, and how the two wrappers fill the record
// and map the engine's results.
#include <QTest>

#include "binding/kv_im_proc.h"
#include "editor/support/fake_engine.h"
#include "editor/support/qt_test_registry.h"

namespace {

// Keeps each pair in order of arrival, so a test can tell the engine's own reports from the
// closing (100, 100).
struct ProgressRecorder : KvProgressSink {
    QList<QPair<int, int>> calls;
    void updateProgress(int done, int total) override { calls.append({done, total}); }
};

using Slot = void* KvEngineExports::*;

// With a width of 40, an ARGB32 row takes 160 bytes and an Indexed8 row 40, so neither needs
// padding. The tests compare buffer addresses and sizes, not pixel values.
struct Images {
    QImage picture{40, 30, QImage::Format_ARGB32};
    QImage trimap{40, 30, QImage::Format_Indexed8};
    QImage colour{40, 30, QImage::Format_ARGB32};
    QImage marks{40, 30, QImage::Format_Indexed8};
};

// Clears one entry of the caller's table. An unknown name fails the test, so a mistyped data row
// cannot pass for a table with an export missing.
void clearExport(KvEngineExports& e, const QByteArray& name) {
    if (name == "kvMaskBBox") e.kvMaskBBox = nullptr;
    else if (name == "kvKeepCutToAlpha") e.kvKeepCutToAlpha = nullptr;
    else if (name == "kvFloodFillAlpha") e.kvFloodFillAlpha = nullptr;
    else if (name == "kvDrawLine8u") e.kvDrawLine8u = nullptr;
    else if (name == "kvShowImageAlpha") e.kvShowImageAlpha = nullptr;
    else if (name == "kvShowImageAlphaReduced") e.kvShowImageAlphaReduced = nullptr;
    else if (name == "kvScaleAlpha") e.kvScaleAlpha = nullptr;
    else if (name == "kvRecoverForegroundCell") e.kvRecoverForegroundCell = nullptr;
    else if (name == "kvRecoverDuringComputeOnly") e.kvRecoverDuringComputeOnly = nullptr;
    else if (name == "kvHairSelect") e.kvHairSelect = nullptr;
    else if (name == "kvColorRangeSelect") e.kvColorRangeSelect = nullptr;
    else if (name == "kvShowKeepBlend") e.kvShowKeepBlend = nullptr;
    else if (name == "kvDesaturation") e.kvDesaturation = nullptr;
    else if (name == "kvSetQuickMode") e.kvSetQuickMode = nullptr;
    else QFAIL("unknown export");
}

// Constructing the binding is the check itself. The result is the refusal's text, or an empty
// string if the table was accepted.
QString bindFailure(const KvEngineExports& e) {
    try {
        KvImProc proc(e);
    } catch (const KvTextError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

}  // namespace

// The tests run against a fake engine whose results are set beforehand and whose last record is
// read afterwards; only loadsTheRealEngineBesideTheProgram loads the library.
class KvImProcTest : public QObject {
    Q_OBJECT
private slots:
    // The fake's results, grown region, call count and last record are static, so they would leak
    // from one test into the next. Qt Test runs init before each test function and also before
    // each data row.
    void init() { FakeEngine::reset(); }

    void refusesAMissingExport_data() {
        QTest::addColumn<QByteArray>("missing");
        QTest::addColumn<QString>("text");
        QTest::newRow("show") << QByteArray("kvShowImageAlpha") << "Failed to get kvShowImageAlpha function!";
        QTest::newRow("bbox, called nowhere") << QByteArray("kvMaskBBox") << "Failed to get kvMaskBBox function!";
        // The text does not always carry the export's name: kvKeepCutToAlpha is reported as
        // MaskAlpha, and kvFloodFillAlpha below as kvFloodFill. The tests hold these texts exactly
        // as they are.
        QTest::newRow("compute") << QByteArray("kvKeepCutToAlpha") << "Failed to get MaskAlpha function!";
        QTest::newRow("fill") << QByteArray("kvFloodFillAlpha") << "Failed to get kvFloodFill function!";
        QTest::newRow("cell") << QByteArray("kvRecoverForegroundCell")
                              << "Failed to get kvRecoverForegroundCell function!";
        QTest::newRow("scale") << QByteArray("kvScaleAlpha") << "Failed to get kvScaleAlpha function!";
        QTest::newRow("hair") << QByteArray("kvHairSelect") << "Failed to get kvHairSelect function!";
        QTest::newRow("range") << QByteArray("kvColorRangeSelect") << "Failed to get kvColorRangeSelect function!";
        QTest::newRow("blend") << QByteArray("kvShowKeepBlend") << "Failed to get kvShowKeepBlend function!";
        QTest::newRow("desat") << QByteArray("kvDesaturation") << "Failed to get kvDesaturation function!";
        QTest::newRow("during") << QByteArray("kvRecoverDuringComputeOnly")
                                << "Failed to get kvRecoverDuringComputeOnly function!";
        QTest::newRow("quick") << QByteArray("kvSetQuickMode") << "Failed to get kvSetQuickMode function!";
        QTest::newRow("line, called unchecked") << QByteArray("kvDrawLine8u") << "Failed to get kvDrawLine8u function!";
        QTest::newRow("reduced view, called unchecked")
            << QByteArray("kvShowImageAlphaReduced") << "Failed to get kvShowImageAlphaReduced function!";
    }
    void refusesAMissingExport() {
        QFETCH(QByteArray, missing);
        QFETCH(QString, text);
        KvEngineExports e = FakeEngine::exports();
        // A single entry is removed from an otherwise full table, so the refusal can only be about
        // that one.
        clearExport(e, missing);
        QCOMPARE(bindFailure(e), text);
    }

    void checksInTheFixedOrder() {
        // Everything missing: the first of the order is the one reported.
        QCOMPARE(bindFailure(KvEngineExports{}), QString("Failed to get kvShowImageAlpha function!"));
        KvEngineExports e = FakeEngine::exports();
        // The order of clearing plays no part: kvScaleAlpha is checked before kvDesaturation, so
        // it is the one named although both are missing.
        e.kvDesaturation = nullptr;
        e.kvScaleAlpha = nullptr;
        QCOMPARE(bindFailure(e), QString("Failed to get kvScaleAlpha function!"));
    }

    void startsWithItsInitialState() {
        KvImProc proc(FakeEngine::exports());
        QCOMPARE(proc.computed, 0);
        QCOMPARE(proc.highQuality, 1);
        QCOMPARE(proc.levelHi, 255);
        QCOMPARE(proc.levelLo, 0);
    }

    void loadsTheRealEngineBesideTheProgram() {
        // Cleared first so that the value found at the end must have been set by the constructor.
        // An OpenMP runtime reads this variable when it starts, so setting it after the engine is
        // loaded could come too late; passive asks waiting threads to sleep instead of spin.
        qunsetenv("OMP_WAIT_POLICY");
        KvImProc proc;
        QVERIFY(proc.kvKeepCutToAlpha != nullptr);
        QVERIFY(proc.kvDrawLine8u != nullptr);
        QCOMPARE(qgetenv("OMP_WAIT_POLICY"), QByteArray("passive"));
    }

    void computeFillsTheRecord() {
        KvImProc proc(FakeEngine::exports());
        Images im;
        ProgressRecorder window;
        // Both corners are inside the rectangle: columns 5 to 14 and rows 6 to 20 make the region
        // of 10 x 15 expected in the record.
        QRect rect(QPoint(5, 6), QPoint(14, 20));
        // A value other than 0 or 1 shows that the flag is normalised on the way: the engine must
        // receive 1, not 7.
        proc.highQuality = 7;
        // The last three arguments arrive as region mode 4, recoverFg 1 and mergeMode 2. The last
        // two differ so that a mix-up between them would be noticed.
        QCOMPARE(proc.keepCutToAlpha(rect, im.picture, im.trimap, &im.colour, im.marks, &window, true, 1, 2), 0);
        const KVPSStructMsk2& r = FakeEngine::lastRecord;
        // The record must point at the caller's own buffers. Calling bits() on a shared QImage
        // detaches it into a copy, and whatever the engine wrote there would be lost to the
        // caller.
        QCOMPARE(r.image, im.picture.bits());
        QCOMPARE(r.imageStep, 160);
        QCOMPARE(r.trimap, im.trimap.bits());
        QCOMPARE(r.trimapStep, 40);
        QCOMPARE(r.colour, im.colour.bits());
        QCOMPARE(r.marksBackup, im.marks.bits());
        QCOMPARE(r.width, 40);
        QCOMPARE(r.height, 30);
        QCOMPARE(r.roiX, 5);
        QCOMPARE(r.roiY, 6);
        QCOMPARE(r.roiWidth, 10);
        QCOMPARE(r.roiHeight, 15);
        QCOMPARE(r.regionMode, 4);
        QCOMPARE(r.recoverFg, 1);
        QCOMPARE(r.mergeMode, 2);
        QVERIFY(r.fgRefColour == nullptr && r.bgRefColour == nullptr && r.reserved == nullptr);
        QCOMPARE(FakeEngine::lastHiRes, 1);
        // The engine's progress reaches the window, and the wrapper ends it.
        QCOMPARE(window.calls, (QList<QPair<int, int>>{{500000, 1000000}, {100, 100}}));
    }

    // After a successful cut the region reported by the engine replaces the caller's rectangle,
    // and computed becomes 1. An origin of (2, 3) with a size of 30 x 20 ends at column 2 + 30 - 1
    // = 31 and row 3 + 20 - 1 = 22.
    void computeKeepsTheGrownRegion() {
        KvImProc proc(FakeEngine::exports());
        Images im;
        FakeEngine::grownX = 2;
        FakeEngine::grownY = 3;
        FakeEngine::grownWidth = 30;
        FakeEngine::grownHeight = 20;
        QRect rect(QPoint(5, 6), QPoint(14, 20));
        QCOMPARE(proc.keepCutToAlpha(rect, im.picture, im.trimap, &im.colour, im.marks, nullptr, false, 0, 0), 0);
        QCOMPARE(rect, QRect(QPoint(2, 3), QPoint(31, 22)));
        QCOMPARE(proc.computed, 1);
        // Passing false for the flag gives region mode 0, where computeFillsTheRecord passes true
        // and gets 4.
        QCOMPARE(FakeEngine::lastRecord.regionMode, 0);
    }

    // The two scales disagree about 0: from the engine it is a failure, to the editor it means
    // success. The results -5, -1 and -6 have codes of their own, while 103 and 0 both become the
    // general failure 1.
    void computeMapsFailures_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("editor");
        QTest::newRow("few marks") << -5 << 3;
        QTest::newRow("too large") << -1 << 6;
        QTest::newRow("logged") << -6 << 7;
        QTest::newRow("guard row") << 103 << 1;
        QTest::newRow("zero") << 0 << 1;
    }
    void computeMapsFailures() {
        QFETCH(int, engine);
        QFETCH(int, editor);
        KvImProc proc(FakeEngine::exports());
        Images im;
        ProgressRecorder window;
        FakeEngine::computeResult = engine;
        // The engine reports a grown width although it fails, to prove that the caller's rectangle
        // is replaced only after success.
        FakeEngine::grownWidth = 30;
        const QRect before(QPoint(5, 6), QPoint(14, 20));
        QRect rect = before;
        QCOMPARE(proc.keepCutToAlpha(rect, im.picture, im.trimap, &im.colour, im.marks, &window, true, 0, 0), editor);
        QCOMPARE(rect, before);
        QCOMPARE(proc.computed, 0);
        // The closing (100, 100) is sent after a failure too, so the window's progress display is
        // not left hanging.
        QCOMPARE(window.calls.last(), qMakePair(100, 100));
    }

    void emptyRectangleCallsNothing() {
        KvImProc proc(FakeEngine::exports());
        Images im;
        // With inclusive corners, a last corner at -1 gives a width and height of -1 - 0 + 1 = 0.
        // Both wrappers then report success without calling the engine.
        QRect none(QPoint(0, 0), QPoint(-1, -1));
        QCOMPARE(proc.keepCutToAlpha(none, im.picture, im.trimap, &im.colour, im.marks, nullptr, true, 0, 0), 0);
        QCOMPARE(proc.recoverForeground(none, im.picture, im.trimap, im.colour, nullptr, true, false), 0);
        QCOMPARE(FakeEngine::calls, 0);
    }

    // A rectangle that has a size but lies wholly outside the picture is treated differently from
    // an empty one: the engine is still called, with a region of all zeros, and its result is
    // mapped as usual, here -5 to 3. The caller's rectangle stays as it was.
    void rectangleOutsideThePictureCallsWithAnEmptyRegion() {
        KvImProc proc(FakeEngine::exports());
        Images im;
        FakeEngine::computeResult = -5;
        QRect outside(QPoint(100, 100), QPoint(120, 110));
        QCOMPARE(proc.keepCutToAlpha(outside, im.picture, im.trimap, &im.colour, im.marks, nullptr, true, 0, 0), 3);
        QCOMPARE(FakeEngine::calls, 1);
        const KVPSStructMsk2& r = FakeEngine::lastRecord;
        QCOMPARE(r.roiX, 0);
        QCOMPARE(r.roiY, 0);
        QCOMPARE(r.roiWidth, 0);
        QCOMPARE(r.roiHeight, 0);
        QCOMPARE(outside, QRect(QPoint(100, 100), QPoint(120, 110)));
    }

    void regionIsClippedToThePicture() {
        KvImProc proc(FakeEngine::exports());
        Images im;
        // Columns -5 to 50 are cut to 0 to 39 and rows 25 to 40 to 25 to 29, which leaves 40 x 5
        // at (0, 25).
        QRect rect(QPoint(-5, 25), QPoint(50, 40));
        proc.recoverForeground(rect, im.picture, im.trimap, im.colour, nullptr, false, true);
        const KVPSStructMsk2& r = FakeEngine::lastRecord;
        QCOMPARE(QRect(r.roiX, r.roiY, r.roiWidth, r.roiHeight), QRect(0, 25, 40, 5));
        // Clipping applies to the record alone; the caller's rectangle keeps its outside parts.
        QCOMPARE(rect, QRect(QPoint(-5, 25), QPoint(50, 40)));
    }

    void recoveryMapsResults_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("editor");
        QTest::newRow("done") << 1 << 0;
        QTest::newRow("few marks") << -5 << 3;
        QTest::newRow("too large") << -1 << 6;
        QTest::newRow("logged") << -6 << 7;
        // Recovery gives an engine result of 0 its own code 8, where the compute wrapper turns it
        // into 1. The codes for -5, -1 and -6 are the same in both.
        QTest::newRow("zero") << 0 << 8;
        QTest::newRow("recovery failed") << -1000 << 1;
    }
    void recoveryMapsResults() {
        QFETCH(int, engine);
        QFETCH(int, editor);
        KvImProc proc(FakeEngine::exports());
        Images im;
        FakeEngine::recoverResult = engine;
        QRect rect(0, 0, 10, 10);
        QCOMPARE(proc.recoverForeground(rect, im.picture, im.trimap, im.colour, nullptr, true, false), editor);
        // The last argument selects the route: false runs the cell recovery, true the other one.
        // The same engine result must give the same code on both.
        QCOMPARE(proc.recoverForeground(rect, im.picture, im.trimap, im.colour, nullptr, true, true), editor);
    }

    void recoveryRecordAndProgress() {
        KvImProc proc(FakeEngine::exports());
        Images im;
        ProgressRecorder window;
        QRect rect(0, 0, 10, 10);
        proc.recoverForeground(rect, im.picture, im.trimap, im.colour, &window, true, true);
        const KVPSStructMsk2& r = FakeEngine::lastRecord;
        // Recovery is given no marks image, so the record's pointer must be null and not left over
        // from somewhere else.
        QVERIFY(r.marksBackup == nullptr);
        QCOMPARE(r.recoverFg, 1);
        QCOMPARE(r.regionMode, 4);
        // A void pointer carries no type, so it must be read back as exactly the type that was
        // stored. The inner cast makes that the KvProgressSink base, whose address can differ from
        // that of the derived object.
        QCOMPARE(r.progressUser, static_cast<void*>(static_cast<KvProgressSink*>(&window)));
        // Only the cell recovery ends the progress display itself.
        QVERIFY(window.calls.isEmpty());
        proc.recoverForeground(rect, im.picture, im.trimap, im.colour, &window, false, false);
        // The list was still empty after the first call, so this single entry belongs to the cell
        // recovery alone.
        QCOMPARE(window.calls, (QList<QPair<int, int>>{{100, 100}}));
        // Recovering colours does not count as a cut: computed stays 0 after both routes.
        QCOMPARE(proc.computed, 0);
    }
};

KV_QT_TEST(KvImProcTest);
#include "kv_im_proc_test.moc"
