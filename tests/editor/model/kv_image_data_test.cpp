// The image model over a fake engine (where a result must be forced or a
// call observed): the stroke protocol and its repaint rectangles, resets,
// the compute results with their signals and messages, the Recovery slider,
// trimap files, the mask as it stands after a failed compute, and what a
// zoom change renders, when and in which bands.
#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstring>

#include "editor/support/fake_engine.h"
#include "editor/support/hang_guard.h"
#include "editor/support/qt_test_registry.h"
#include "editor/support/signal_log.h"
#include "model/kv_history.h"
#include "model_fixture.h"

namespace {

// What the fakes saw and answer.
struct Seen {
    // Adds up width times height over the calls to kvShowImageAlpha. One render of a 300 x 200
    // picture gives 60000 whether it came in one piece or in bands, while a second render or an
    // overlap makes it larger.
    static inline long long shownPixels = 0;
    static inline int showCalls = 0, keepBlendCalls = 0, desaturationCalls = 0, recoverCalls = 0, computeCalls = 0;
    // 1 is the engine's success. Tests put other codes here before the call, and init() brings the
    // 1 back before the next test.
    static inline int computeResult = 1, recoverResult = 1;
    // A plain copy of the record, so its pointers still point into the buffers of the model or the
    // fixture. Tests compare them as addresses while the fixture lives.
    static inline KVPSStructMsk2 lastColourRecord{};
    static inline KVPSStructMsk2 lastComputeRecord{};
    static inline int lastLine[6] = {};  // width, height, x1, y1, x2, y2
    // x, y, width and height, counted from the selection's corner. All zeros means that the fill
    // reached nothing.
    static inline int floodBox[4] = {};
    static inline bool scribble = false;
    static inline bool backupHeldTheMask = false;  // at the last compute's start
    static inline QByteArray trace;
    static inline QByteArray phaseLine;  // what the engine traces as a compute phase starts

    // These members are static and outlive each fixture, so counts and forced results would leak
    // from one data row into the next without this. A new member needs its line here too.
    static void reset() {
        showCalls = keepBlendCalls = desaturationCalls = recoverCalls = computeCalls = 0;
        shownPixels = 0;
        computeResult = recoverResult = 1;
        lastColourRecord = KVPSStructMsk2{};
        lastComputeRecord = KVPSStructMsk2{};
        std::fill(std::begin(lastLine), std::end(lastLine), 0);
        std::fill(std::begin(floodBox), std::end(floodBox), 0);
        scribble = false;
        backupHeldTheMask = false;
        trace.clear();
        // Not empty by default, so a failing compute in any test that sets nothing also has a
        // phase line in front of its error text.
        phaseLine = "computeAlphaKDTreePyramid start - 8";
    }
};

// Takes the exports of the shared fake and replaces those that the tests watch or force. The
// lambdas capture nothing: all they record or answer goes through Seen, which is why one engine
// can be made per fixture while the tests read the results from one place.
std::unique_ptr<KvImProc> fakeEngine() {
    KvEngineExports e = FakeEngine::exports();
    // Draws nothing and leaves the display image as it was. Only the number of calls and the area
    // count, so no test using this engine can check displayed colours.
    e.kvShowImageAlpha = [](unsigned char*, int, int width, int height, int, int, const unsigned char*, int,
                            unsigned char, unsigned char, float, int, int, const unsigned char*, bool, float) {
        ++Seen::showCalls;
        Seen::shownPixels += (long long)width * height;
        return 1;
    };
    e.kvShowKeepBlend = [](unsigned char*, int, int, int, const unsigned char*, int, const unsigned char*, int, float) {
        ++Seen::keepBlendCalls;
    };
    e.kvDesaturation = [](unsigned char*, int, int, int, const unsigned char*, int, float) {
        ++Seen::desaturationCalls;
        return 1;
    };
    e.kvDrawLine8u = [](unsigned char*, int, int width, int height, int x1, int y1, int x2, int y2, unsigned int, char,
                        unsigned char) {
        const int seen[6] = {width, height, x1, y1, x2, y2};
        std::copy(std::begin(seen), std::end(seen), Seen::lastLine);
        return 1;
    };
    // This and kvColorRangeSelect write to the same record, so a test of the colour brushes need
    // not know which of the two a tool ends up in.
    e.kvHairSelect = [](KVPSStructMsk2* rec, int, int, int, int, int) {
        Seen::lastColourRecord = *rec;
        return 1;
    };
    e.kvColorRangeSelect = [](KVPSStructMsk2* rec, int, int, int, int, int, const unsigned char*, int, bool) {
        Seen::lastColourRecord = *rec;
        return 1;
    };
    // Changes no mask byte and only answers with the prepared box, so what the model repaints and
    // records after a fill has to follow from the box alone.
    e.kvFloodFillAlpha = [](unsigned char*, int, int, int, int, int, unsigned char, unsigned char, char, int,
                            int* box) {
        std::copy(std::begin(Seen::floodBox), std::end(Seen::floodBox), box);
        return 1;
    };
    // The order matters: the backup is compared with the mask first, and only then is the mask
    // scribbled over. The other way round the comparison would fail although the backup was right.
    e.kvKeepCutToAlpha = [](KVPSStructMsk2* rec, int) {
        ++Seen::computeCalls;
        Seen::lastComputeRecord = *rec;
        Seen::backupHeldTheMask = true;
        // Row by row, because the two planes may have different steps. Only width bytes of a row
        // are compared, so what lies in the padding does not count.
        for (int y = 0; y < rec->height; ++y)
            Seen::backupHeldTheMask &= std::memcmp(rec->marksBackup + y * rec->marksBackupStep,
                                                   rec->trimap + y * rec->trimapStep, size_t(rec->width)) == 0;
        // Plays an engine that has already written over the mask. The pattern x * 7 + y, cut to a
        // byte, differs from flat marks. It does not depend on computeResult: with -6 it is a
        // compute that broke off, with 1 it stands for a computed alpha.
        if (Seen::scribble) {
            for (int y = 0; y < rec->height; ++y)
                for (int x = 0; x < rec->width; ++x) rec->trimap[y * rec->trimapStep + x] = uchar(x * 7 + y);
            // The error text follows the phase line directly, with no line break between, so the
            // model has to find where the one ends and the other starts.
            Seen::trace += Seen::phaseLine +
                           "Out of System Memory !! \nPlease close unused "
                           "applications or try smaller pictures.";
        }
        return Seen::computeResult;
    };
    e.kvRecoverForegroundCell = [](KVPSStructMsk2*, bool) {
        ++Seen::recoverCalls;
        return Seen::recoverResult;
    };
    e.kvRecoverDuringComputeOnly = [](KVPSStructMsk2*) {
        ++Seen::recoverCalls;
        return Seen::recoverResult;
    };
    // The pointer goes into Seen::trace and holds only until the trace is next changed or cleared.
    e.getErrMsg = [] { return Seen::trace.constData(); };
    return std::make_unique<KvImProc>(e);
}

// Both corners belong to the rectangle: corners(0, 0, 59, 39) is 60 x 40. Expected values can so
// be written as first and last pixel.
QRect corners(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }

}  // namespace

// A slot named with _data fills the table for the slot of the same name, which then runs once per
// row. Each test builds its own ModelFixture, so the only state they share is Seen.
class KvImageDataTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init() { Seen::reset(); }

    // Built without an engine, so any call that went on to use one would have no engine to go to.
    void initialState() {
        KvImageData model(nullptr);
        QCOMPARE(model.roi, QRect());
        QCOMPARE(model.regionFlag, uchar(0));
        QCOMPARE(model.viewMode, KvDisplayMode::Trimap);
        // The letter d is 100 in ASCII, so this is the grey (100, 100, 100).
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(model.backgroundColour), 3), QByteArray("ddd"));
        QCOMPARE(model.displayImage, nullptr);
        QVERIFY(!model.history);
        QCOMPARE(model.recovery, 0);
        QCOMPARE(model.colourRange, 10);
        QCOMPARE(model.desaturation, 0);
        QCOMPARE(model.levelLo, 0);
        QCOMPARE(model.levelHi, 255);
        QCOMPARE(model.feather, 0.0f);
        QCOMPARE(model.edgeShift, 0);
        QCOMPARE(model.pendingRegion, QRect());
        QCOMPARE(model.lastBrush, 0);
        QCOMPARE(model.hqRecovery, uchar(0));
        QCOMPARE(model.quickModeFlag, uchar(0));
        QCOMPARE(model.checkerboard, uchar(1));
        QCOMPARE(model.zoom, 1.0f);
        QVERIFY(!model.parent());
        // Before set-up the edits have nothing to work on and do nothing.
        QPoint p(1, 1);
        model.drawAlphaLine({KvStrokeStep::Segment, p, p, 3, 1, KvTool::Brush});
        model.drawAlphaFlood(p, 1);
        model.setAlpha(1);
        model.historyRequest(2);
        model.setFgBlend(30);
        // With no picture the compute still answers 1, the same value as for success, so the
        // return value alone does not tell that something was computed.
        QCOMPARE(model.compute(0), 1);
        QRect all;
        model.requestUpdate(all);
    }

    void setUpState() {
        // The last argument is the value the mask is filled with before set-up. Tests that leave
        // it out get 126, which is COMPUTE.
        ModelFixture f(60, 40, fakeEngine(), 0);
        QCOMPARE(f.model.roi, corners(0, 0, 59, 39));
        QCOMPARE(f.model.history->status(), 0);
        // CUT arrives as 0 and is held as 1 in the shared mask itself.
        QCOMPARE(int(f.maskAt(10, 10)), 1);
        // Equal addresses, not just equal contents: mask and picture are used in the caller's own
        // buffers, so edits by the model show up there without a copy back.
        QCOMPARE(f.model.maskImage->constBits(), f.mask.data());
        QCOMPARE(f.model.sourceImage->constBits(), f.picture.data());
        // Byte 60 is the first one after the 60 pixels of row 0, so it is padding. Had the change
        // from 0 to 1 or a wrong row width run over the row's end, the marker 0xEE would be gone.
        QCOMPARE(int(f.mask[60]), 0xEE);
        // An empty dirty box starts at the picture's width and height, one past the last column 59
        // and the last row 39, so that the first stroke's minimum is smaller and replaces it.
        QCOMPARE(f.model.dirtyBox[0], 60);
        QCOMPARE(f.model.dirtyBox[1], 40);
        QVERIFY(!f.model.pendingRegion.isValid());
        QCOMPARE(f.model.colourImage->pixel(5, 5), f.model.sourceImage->pixel(5, 5));
    }

    void setAlpha_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("written");
        QTest::newRow("0 is CUT") << 0 << 1;
        QTest::newRow("7 is CUT") << 7 << 1;
        QTest::newRow("1 is KEEP") << 1 << 255;
        QTest::newRow("2 is COMPUTE") << 2 << 126;
    }
    // The selection covers columns 10 to 29 and rows 5 to 14. The checks take its first and last
    // pixel and the neighbours just outside, (30, 14) and (9, 5), so a fill that is off by one
    // shows on either side.
    void setAlpha() {
        QFETCH(int, value);
        QFETCH(int, written);
        ModelFixture f(60, 40, fakeEngine(), 126);
        QRect selection = corners(10, 5, 29, 14);
        f.model.setRoi(selection);
        // Black makes it visible where the colours are put back: inside the selection the
        // picture's pixel returns, and one column to the left the black has to stay.
        f.model.colourImage->fill(Qt::black);
        QSignalSpy status(&f.model, &KvImageData::historyStatusChange);
        SignalLog updates(&f.model, &KvImageData::updateView);
        f.model.setAlpha(value);
        QCOMPARE(int(f.maskAt(10, 5)), written);
        QCOMPARE(int(f.maskAt(29, 14)), written);
        QCOMPARE(int(f.maskAt(30, 14)), 126);
        QCOMPARE(int(f.maskAt(9, 5)), 126);
        QCOMPARE(f.model.colourImage->pixel(10, 5), f.model.sourceImage->pixel(10, 5));
        QCOMPARE(f.model.colourImage->pixel(9, 5), qRgb(0, 0, 0));
        QCOMPARE(status.count(), 1);
        // 1 means that there is a step to undo, 2 a step to redo, and 0 neither, as the undo test
        // further down shows.
        QCOMPARE(status.at(0).at(0).toInt(), 1);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toRect(), selection);
    }

    // An empty rectangle stands for no selection and gives the whole picture. One that reaches
    // past the picture is cut: from (50, 30) to (90, 90) in 60 x 40 leaves (50, 30) to (59, 39).
    void setRoiOfNoneSelectsThePicture() {
        ModelFixture f(60, 40, fakeEngine());
        QCOMPARE(f.model.setRoi(QRect()), corners(0, 0, 59, 39));
        QCOMPARE(f.model.roi, corners(0, 0, 59, 39));
        QRect outside = corners(50, 30, 90, 90);
        f.model.setRoi(outside);
        QCOMPARE(f.model.roi, corners(50, 30, 59, 39));
    }

    // The repainted rectangle is the box around both points, widened by the radius plus 10 on each
    // side and then cut to the picture. Even a dot of radius 0 at (50, 50) therefore repaints 40
    // to 60.
    void strokeRectangles_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QRect>("repainted");
        QTest::newRow("dot of radius 0") << QPoint(50, 50) << QPoint(50, 50) << 0 << corners(40, 40, 60, 60);
        // The margin is 5 + 10 = 15: columns 60 - 15 = 45 to 80 + 15 = 95, rows 30 - 15 = 15 to 70
        // + 15 = 85. The stroke runs from right to left, so the points have to be sorted first.
        QTest::newRow("segment of radius 5") << QPoint(80, 30) << QPoint(60, 70) << 5 << corners(45, 15, 95, 85);
        // The margin is 14: 3 - 14 and 2 - 14 are below 0 and become 0, and the far corner is 3 +
        // 14 = 17 and 2 + 14 = 16.
        QTest::newRow("clipped at the corner") << QPoint(3, 2) << QPoint(3, 2) << 4 << corners(0, 0, 17, 16);
        QTest::newRow("clipped at the far edge")
            << QPoint(195, 148) << QPoint(199, 149) << 2 << corners(183, 136, 199, 149);
    }
    void strokeRectangles() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(int, radius);
        QFETCH(QRect, repainted);
        ModelFixture f(200, 150, fakeEngine());
        SignalLog updates(&f.model, &KvImageData::updateView);
        f.model.drawAlphaLine({KvStrokeStep::Segment, from, to, radius, 1, KvTool::Brush});
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toRect(), repainted);
        QCOMPARE(f.model.lastBrush, 1);
        QVERIFY(Seen::showCalls > 0);
    }

    void strokesWidenTheDirtyBoxWithinTheSelection() {
        ModelFixture f(200, 150, fakeEngine());
        QRect selection = corners(20, 20, 150, 120);
        f.model.setRoi(selection);
        QPoint a(50, 50), b(60, 40), c(140, 110), d(140, 110);
        f.model.drawAlphaLine({KvStrokeStep::Segment, a, b, 3, 0, KvTool::Brush});
        // Radius 3 gives a margin of 13: columns 50 - 13 to 60 + 13, rows 40 - 13 to 50 + 13.
        QCOMPARE(f.model.pendingRegion, corners(37, 27, 73, 63));
        f.model.drawAlphaLine({KvStrokeStep::Segment, c, d, 3, 0, KvTool::Brush});
        // The second stroke alone would reach 140 + 13 = 153 and 110 + 13 = 123, and the selection
        // cuts that to 150 and 120. The near corner stays at (37, 27), because the region is the
        // union of both strokes.
        QCOMPARE(f.model.pendingRegion, corners(37, 27, 150, 120));
        // The plain brush is clipped to the selection: the engine sees its size
        // and the points relative to its corner.
        QCOMPARE(Seen::lastLine[0], 131);
        QCOMPARE(Seen::lastLine[1], 101);
        QCOMPARE(Seen::lastLine[2], 120);
        QCOMPARE(Seen::lastLine[3], 90);
    }

    // A colour brush in a selection from (100, 80) of a 500 x 400 picture
    // reaches the picture's edges, not past them.
    void colourBrushesReachThePictureEdge_data() {
        // All three strokes pass 1 as their value. The background range still leaves 0 as the last
        // brush, so for that tool it is the tool that decides and not the value passed in.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("lastBrush");
        QTest::newRow("dual colour") << 6 << 1;
        QTest::newRow("foreground range") << 7 << 1;
        QTest::newRow("background range") << 8 << 0;
    }
    void colourBrushesReachThePictureEdge() {
        QFETCH(int, tool);
        QFETCH(int, lastBrush);
        ModelFixture f(500, 400, fakeEngine());
        QRect selection = corners(100, 80, 299, 199);
        f.model.setRoi(selection);
        QPoint a(150, 100), b(160, 110);
        f.model.drawAlphaLine({KvStrokeStep::Segment, a, b, 4, 1, static_cast<KvTool>(tool)});
        const KVPSStructMsk2& rec = Seen::lastColourRecord;
        // From the selection's corner to the picture's edge: 500 - 100 = 400 and 400 - 80 = 320,
        // not the selection's own 200 x 120.
        QCOMPARE(rec.width, 400);
        QCOMPARE(rec.height, 320);
        QCOMPARE(rec.trimap, f.mask.data() + 80 * f.maskStep + 100);
        // The picture has 4 bytes per pixel, so column 100 starts at byte 400, while in the mask,
        // with one byte per pixel, it is at byte 100.
        QCOMPARE(rec.image, f.picture.data() + 80 * f.pictureStep + 400);
        QCOMPARE(rec.trimapStep, f.maskStep);
        QCOMPARE(rec.imageStep, f.pictureStep);
        QCOMPARE(f.model.lastBrush, lastBrush);
        QCOMPARE(rec.fgRefColour != nullptr, tool == 6);
    }

    // Segments only draw. The history step comes with the End, so a stroke of many segments is
    // undone as one.
    void strokeEnds() {
        ModelFixture f(200, 150, fakeEngine());
        QSignalSpy status(&f.model, &KvImageData::historyStatusChange);
        QPoint p(20, 20);
        f.model.drawAlphaLine({KvStrokeStep::Segment, p, p, 5, 1, KvTool::Brush});
        f.model.drawAlphaLine({KvStrokeStep::End, p, p, 0, 1, KvTool::Brush});
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toInt(), 1);
        QCOMPARE(Seen::computeCalls, 0);
        // Without auto compute the dirty box stays for the next one.
        QVERIFY(f.model.pendingRegion.isValid());
    }

    // A stroke that ends with a compute works on the dirty box instead of the selection. The
    // compute runs as mode 3, and afterwards the selection and the region flag stand as they did
    // before.
    void strokeEndWithComputeCoversTheTouchedRegion() {
        ModelFixture f(200, 150, fakeEngine());
        SignalLog started(&f.model, &KvImageData::computeStarted);
        QRect selection = corners(10, 10, 180, 140);
        f.model.setRoi(selection);
        QPoint a(50, 60), b(55, 62);
        f.model.drawAlphaLine({KvStrokeStep::Segment, a, b, 2, 1, KvTool::ForegroundRange});
        f.model.drawAlphaLine({KvStrokeStep::EndAndCompute, b, b, 0, 1, KvTool::ForegroundRange});
        QCOMPARE(Seen::computeCalls, 1);
        QCOMPARE(started.at(0).at(0).toInt(), 3);
        const KVPSStructMsk2& rec = Seen::lastComputeRecord;
        QCOMPARE(rec.regionMode, 4);
        // Radius 2 gives a margin of 12: columns 50 - 12 = 38 to 55 + 12 = 67, rows 60 - 12 = 48
        // to 62 + 12 = 74.
        QCOMPARE(QRect(rec.roiX, rec.roiY, rec.roiWidth, rec.roiHeight), corners(38, 48, 67, 74));
        QCOMPARE(rec.mergeMode, 1);
        QCOMPARE(f.model.roi, selection);
        QCOMPARE(f.model.regionFlag, uchar(0));
        QVERIFY(!f.model.pendingRegion.isValid());
        // The compute has used up the dirty box, so its minimum is back at the picture's width,
        // the value for empty.
        QCOMPARE(f.model.dirtyBox[0], 200);
    }

    // In quick mode the same stroke end starts a compute of mode 0 instead of 3, and the selection
    // is widened to the whole picture and stays so.
    void quickModeStrokeComputesThePicture() {
        ModelFixture f(200, 150, fakeEngine());
        f.model.setQuickMode(1);
        QRect selection = corners(10, 10, 80, 80);
        f.model.setRoi(selection);
        SignalLog started(&f.model, &KvImageData::computeStarted);
        QPoint p(30, 30);
        f.model.drawAlphaLine({KvStrokeStep::Segment, p, p, 3, 1, KvTool::Brush});
        f.model.drawAlphaLine({KvStrokeStep::EndAndCompute, p, p, 0, 1, KvTool::Brush});
        QCOMPARE(Seen::computeCalls, 1);
        QCOMPARE(started.at(0).at(0).toInt(), 0);
        QCOMPARE(f.model.roi, corners(0, 0, 199, 149));
    }

    // A point outside the selection and a fill that reaches nothing both end without a repaint and
    // without a history step, so no empty step can get into the undo list.
    void floodFill() {
        ModelFixture f(200, 150, fakeEngine());
        QRect selection = corners(20, 30, 119, 129);
        f.model.setRoi(selection);
        SignalLog updates(&f.model, &KvImageData::updateView);
        QSignalSpy status(&f.model, &KvImageData::historyStatusChange);
        QPoint outside(10, 10);
        f.model.drawAlphaFlood(outside, 1);
        QPoint inside(50, 50);
        f.model.drawAlphaFlood(inside, 1);  // the fake reports an empty box
        QVERIFY(updates.isEmpty());
        QVERIFY(status.isEmpty());
        // Deliberately wider than the selection. From the corner (20, 30) the box starts at (25,
        // 36). Its 20 rows end at 55, and its 200 columns would end at 224 and are cut to 119.
        const int box[4] = {5, 6, 200, 20};
        std::copy(std::begin(box), std::end(box), Seen::floodBox);
        f.model.drawAlphaFlood(inside, 1);
        QCOMPARE(status.count(), 1);
        QCOMPARE(updates.at(0).at(0).toRect(), corners(25, 36, 119, 55));
    }

    // Mode 1 is the recovery, and the others shown here compute alpha. The engine's codes are 1
    // for success, -5 for too few marks, -1 for too large an area and -6 for a failure inside the
    // engine. The model turns failures into -1, and each mode has its own wording for some of
    // them.
    void computeResults_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("engineResult");
        QTest::addColumn<int>("returned");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("message");
        const QString fewMarks =
            "<h3>Cannot Compute</h3><p>Please make sure you have marked enough pixels as KEEP "
            "(green) and CUT (red) in the selected region.";
        QTest::newRow("compute ok") << 0 << 1 << 1 << "completed"
                                    << "";
        QTest::newRow("compute few marks") << 0 << -5 << -1 << "failed" << fewMarks;
        QTest::newRow("compute too large")
            << 2 << -1 << -1 << "failed"
            << "<h3>Cannot Compute</h3><p>Please reduce the compute (blue) area by increasing both KEEP and CUT "
               "areas, or change to low quality mode in preference settings.";
        // A positive code other than 1 is a failure too: success is tested as equal to 1, not as
        // greater than 0.
        QTest::newRow("compute other") << 3 << 42 << -1 << "failed"
                                       << "<h3>Unknow Engine Error</h3><p>Please contact Morvane Labs support.";
        // The text comes from the engine's trace, with the phase line cut off and the line break
        // turned into a <br>, since the message is shown as HTML.
        QTest::newRow("compute engine failure")
            << 0 << -6 << -1 << "failed"
            << "<h3>Cannot Compute</h3><p>Out of System Memory !! <br>Please close unused applications or try "
               "smaller pictures.";
        QTest::newRow("recovery ok") << 1 << 1 << 1 << "completed"
                                     << "";
        // For a recovery, 0 is neither success nor failure: it ends with the cancelled signal,
        // returns 0 and shows no message.
        QTest::newRow("recovery zero") << 1 << 0 << 0 << "cancelled"
                                       << "";
        QTest::newRow("recovery few marks") << 1 << -5 << -1 << "failed" << fewMarks;
        QTest::newRow("recovery too large")
            << 1 << -1 << -1 << "failed"
            << "<h3>Cannot Compute</h3><p>Please reduce the compute (blue) area by adding more KEEP or CUT marks.";
        QTest::newRow("recovery other") << 1 << -1000 << -1 << "failed"
                                        << "<h3>Unknow Engine Error</h3><p>Please contact Morvane Labs support";
        // The recovery fakes write no trace, so there is no engine text to show and a general
        // sentence takes its place.
        QTest::newRow("recovery engine failure") << 1 << -6 << -1 << "failed"
                                                 << "<h3>Cannot Compute</h3><p>The image processing engine failed.";
    }
    void computeResults() {
        QFETCH(int, mode);
        QFETCH(int, engineResult);
        QFETCH(int, returned);
        QFETCH(QString, signal);
        QFETCH(QString, message);
        ModelFixture f(60, 40, fakeEngine());
        // Both are set, so the row need not know which engine function its mode ends up calling.
        Seen::computeResult = Seen::recoverResult = engineResult;
        // Only the failing alpha compute gets a trace. The recovery row has to run without one to
        // reach the general sentence.
        Seen::scribble = engineResult == -6 && mode != 1;
        QSignalSpy started(&f.model, &KvImageData::computeStarted);
        QSignalSpy completed(&f.model, &KvImageData::computeCompleted);
        QSignalSpy failed(&f.model, &KvImageData::computeFailed);
        QSignalSpy cancelled(&f.model, &KvImageData::computeCancelled);
        QSignalSpy status(&f.model, &KvImageData::historyStatusChange);
        QCOMPARE(f.model.compute(mode), returned);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toInt(), mode);
        QSignalSpy* ended = signal == "completed" ? &completed : signal == "failed" ? &failed : &cancelled;
        // The sum over the three signals shows that exactly one of them ended the compute. The
        // check after it shows that it was the expected one, and the one after that that it
        // carries the mode.
        QCOMPARE(completed.count() + failed.count() + cancelled.count(), 1);
        QCOMPARE(ended->count(), 1);
        QCOMPARE(ended->at(0).at(0).toInt(), mode);
        QCOMPARE(f.messages.isEmpty(), message.isEmpty());
        if (!message.isEmpty()) QCOMPARE(f.messages.first(), message);
        // Only a successful compute of alpha pushes a snapshot.
        QCOMPARE(status.count(), mode != 1 && engineResult == 1 ? 1 : 0);
    }

    // Each phase line the engine writes before a failure text, exactly as it
    // writes it (the high-resolution phases without a space before the dash).
    void engineFailureTextWithoutPhaseLine_data() {
        QTest::addColumn<QByteArray>("phaseLine");
        QTest::newRow("hires, lower quality") << QByteArray("computeAlphaKDTreeHiRes start- 2");
        QTest::newRow("original pyramid, lower quality") << QByteArray("computeAlphaOriginalPyramid start- 1");
        QTest::newRow("hires") << QByteArray("computeAlphaKDTreeHiRes start - 4");
        QTest::newRow("kd-tree pyramid") << QByteArray("computeAlphaKDTreePyramid start - 8");
        QTest::newRow("kd-tree pyramid, large") << QByteArray("computeAlphaKDTreePyramid start - 7");
        QTest::newRow("original pyramid") << QByteArray("computeAlphaOriginalPyramid start - 5");
        // Three entries run together without a separator, one of them a report of success. All of
        // them have to go, not just the first, for the message to start at the error text.
        QTest::newRow("two lines") << QByteArray(
            "computeAlphaKDTreeHiRes start- 2computeAlphaKDTreeHiRes sucessful - 2"
            "computeAlphaOriginalPyramid start- 1");
    }
    void engineFailureTextWithoutPhaseLine() {
        QFETCH(QByteArray, phaseLine);
        ModelFixture f(60, 40, fakeEngine());
        Seen::computeResult = -6;
        Seen::scribble = true;
        Seen::phaseLine = phaseLine;
        QCOMPARE(f.model.compute(0), -1);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages.first(),
                 QString("<h3>Cannot Compute</h3><p>Out of System Memory !! <br>Please close unused "
                         "applications or try smaller pictures."));
    }

    // Modes run from 0 to 3. Values on either side return 1 without a signal or an engine call, so
    // a caller that waits for a completed signal gets none.
    void otherComputeModesDoNothing() {
        ModelFixture f(60, 40, fakeEngine());
        QSignalSpy started(&f.model, &KvImageData::computeStarted);
        QCOMPARE(f.model.compute(4), 1);
        QCOMPARE(f.model.compute(-1), 1);
        QVERIFY(started.isEmpty());
        QCOMPARE(Seen::computeCalls + Seen::recoverCalls, 0);
    }

    // The engine ran out of memory half-way: the marks and every computed
    // byte are as they were before the compute, and the editor goes on.
    // The marks backup is the undo ring's copy when the mask's state was
    // recorded, a plane of its own when the mask changed since.
    void engineFailureKeepsTheMask_data() {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("state recorded") << true;
        QTest::newRow("changed since the last step") << false;
    }
    void engineFailureKeepsTheMask() {
        QFETCH(bool, recorded);
        ModelFixture f(60, 40, fakeEngine());
        // KEEP, CUT and a band of 180, a value that is none of the three marks and so stands for
        // alpha computed earlier. The remaining columns stay at the fixture's 126.
        f.fillMask(corners(0, 0, 9, 39), 255);
        f.fillMask(corners(50, 0, 59, 39), 1);
        f.fillMask(corners(20, 0, 29, 39), 180);
        if (recorded) f.model.historyRequest(KvImageData::kHistoryPush);
        // Taken after the optional push, because the failed compute must not add a step to either
        // starting state.
        const int statusBefore = f.model.history->status();
        const std::vector<uchar> before = f.maskBytes();
        Seen::computeResult = -6;
        Seen::scribble = true;
        QSignalSpy failed(&f.model, &KvImageData::computeFailed);
        QCOMPARE(f.model.compute(0), -1);
        QCOMPARE(Seen::computeCalls, 1);
        // Holds for both rows: whichever copy serves as backup, it matched the mask when the
        // engine started, and this is what makes the comparison of the bytes below possible.
        QVERIFY(Seen::backupHeldTheMask);
        QVERIFY(f.maskBytes() == before);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(f.model.history->status(), statusBefore);
        // The extra plane lives only as long as the compute. After the failure no marks image is
        // left behind.
        QVERIFY(!f.model.marksImage);
        // Still working: a stroke and its end are taken as usual, and undo
        // comes back to the marks as they were.
        QPoint p(30, 20);
        f.model.drawAlphaLine({KvStrokeStep::Segment, p, p, 2, 1, KvTool::Brush});
        f.model.drawAlphaLine({KvStrokeStep::End, p, p, 0, 1, KvTool::Brush});
        QCOMPARE(f.model.history->status(), 1);
        if (!recorded) return;  // the unrecorded change was never a step
        f.model.historyRequest(KvImageData::kHistoryUndo);
        QVERIFY(f.maskBytes() == before);
    }

    // A compute whose marks backup was the ring's copy: the step it leaves
    // undoes to the marks from before it.
    void undoAfterComputeOnTheRingsCopy() {
        ModelFixture f(60, 40, fakeEngine());
        f.fillMask(corners(0, 0, 9, 39), 255);
        // The push makes the mask equal to the newest recorded state, which is the condition for
        // using the ring's copy as backup. Without it this would test the separate plane.
        f.model.historyRequest(KvImageData::kHistoryPush);
        const std::vector<uchar> before = f.maskBytes();
        // With computeResult still at 1, the scribble counts as a successful result that stays in
        // the mask.
        Seen::scribble = true;
        QCOMPARE(f.model.compute(0), 1);
        QVERIFY(Seen::backupHeldTheMask);
        QVERIFY(f.maskBytes() != before);
        f.model.historyRequest(KvImageData::kHistoryUndo);
        QVERIFY(f.maskBytes() == before);
    }

    // The colour plane shows the picture from the start; writing it, as a
    // recovery does, never reaches the shared picture, and Recovery back to
    // 0 shows the picture again.
    void colourPlaneIsThePictureUntilWritten() {
        ModelFixture f(60, 40, fakeEngine());
        // copy() makes a deep copy, so the later comparison is with separate bytes and not with
        // the buffer that is being checked.
        const QImage picture = f.model.sourceImage->copy();
        QCOMPARE(*f.model.colourImage, picture);
        f.model.colourImage->setPixel(5, 5, qRgb(1, 2, 3));
        QCOMPARE(f.model.colourImage->pixel(5, 5), qRgb(1, 2, 3));
        // The address has to stay the same as well: the write may give the colour plane its own
        // memory, but the source has to go on using the caller's buffer.
        QCOMPARE(f.model.sourceImage->constBits(), f.picture.data());
        QCOMPARE(*f.model.sourceImage, picture);
        // Recovery starts at 0, so it is moved up first to make the return to 0 a change.
        f.model.setFgBlend(30);
        f.model.setFgBlend(0);
        QCOMPARE(*f.model.colourImage, picture);
    }

    // The costly recovery runs when the slider leaves 0. Moving it between values above 0 keeps
    // the result and only changes the blend, and going back to 0 drops it, so the next move up has
    // to run it again.
    void recoveryTransitions() {
        ModelFixture f(60, 40, fakeEngine());
        const QRgb original = f.model.sourceImage->pixel(5, 5);
        f.model.setFgBlend(30);
        QCOMPARE(Seen::recoverCalls, 1);
        QCOMPARE(f.model.recoveryDone, uchar(1));
        f.model.colourImage->setPixel(5, 5, qRgb(1, 2, 3));  // what a recovery would write
        f.model.setFgBlend(60);
        // Still one call, and the pixel written by hand is still there: going from 30 to 60
        // neither recovered again nor reset the plane.
        QCOMPARE(Seen::recoverCalls, 1);
        QCOMPARE(f.model.colourImage->pixel(5, 5), qRgb(1, 2, 3));
        f.model.setFgBlend(0);
        QCOMPARE(f.model.recoveryDone, uchar(0));
        QCOMPARE(f.model.colourImage->pixel(5, 5), original);
        f.model.setFgBlend(30);
        QCOMPARE(Seen::recoverCalls, 2);
        // A recovery reporting 0 leaves it to be run again.
        f.model.setFgBlend(0);
        Seen::recoverResult = 0;
        f.model.setFgBlend(40);
        QCOMPARE(f.model.recoveryDone, uchar(0));
        // High quality switched on forgets a recovery done.
        Seen::recoverResult = 1;
        // Back to 0 and up again, this time with a successful recovery, so that there is one to
        // forget when high quality is switched on.
        f.model.setFgBlend(0);
        f.model.setFgBlend(40);
        f.model.setHQFgRecovery(true);
        QCOMPARE(f.model.recoveryDone, uchar(0));
    }

    // The Keep view makes one base render, and a non-zero recovery or desaturation adds one pass
    // each. The Original view does not use the alpha renderer at all.
    void keepViewRenderers_data() {
        QTest::addColumn<int>("recovery");
        QTest::addColumn<int>("desaturation");
        QTest::addColumn<int>("blends");
        QTest::addColumn<int>("desaturations");
        QTest::newRow("preview only") << 0 << 0 << 0 << 0;
        QTest::newRow("with recovery") << 30 << 0 << 1 << 0;
        QTest::newRow("with desaturation") << 0 << 20 << 0 << 1;
    }
    void keepViewRenderers() {
        QFETCH(int, recovery);
        QFETCH(int, desaturation);
        QFETCH(int, blends);
        QFETCH(int, desaturations);
        ModelFixture f(60, 40, fakeEngine());
        // Set as plain fields, because the setter for Recovery would run the engine's recovery and
        // the test is only about what the view change calls.
        f.model.recovery = recovery;
        f.model.desaturation = desaturation;
        Seen::showCalls = 0;
        QRect all = f.model.pictureRect();
        f.model.modeChange(all, KvDisplayMode::Keep);
        QCOMPARE(Seen::showCalls, 1);
        QCOMPARE(Seen::keepBlendCalls, blends);
        QCOMPARE(Seen::desaturationCalls, desaturations);
        Seen::showCalls = 0;
        f.model.modeChange(all, KvDisplayMode::Original);
        QCOMPARE(Seen::showCalls, 0);
    }

    // A zoom change renders nothing at once. Where the Keep or Cut view
    // shows the checkerboard and its squares (8 / zoom pixels, at least 3)
    // change size, the working rectangle is rendered once more afterwards.
    void zoomChangeRendersLaterOnlyWhereTheSquaresChange_data() {
        // The size of a square is 8 / zoom cut to a whole number: 8 / 1.12 = 7.14 gives 7, so a
        // render is needed, and 8 / 0.95 = 8.42 gives 8, so none is.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("checker");
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        QTest::addColumn<bool>("renders");
        const int keep = int(KvDisplayMode::Keep), cut = int(KvDisplayMode::Cut);
        QTest::newRow("Keep, squares of 8 to 16") << keep << true << 1.0f << 0.5f << true;
        QTest::newRow("Cut, squares of 8 to 3") << cut << true << 1.0f << 2.5f << true;
        QTest::newRow("Keep, squares of 8 to 7") << keep << true << 1.0f << 1.12f << true;
        QTest::newRow("Keep, 8 / 0.95 is still 8") << keep << true << 1.0f << 0.95f << false;
        // 8 / 4 = 2 and 8 / 8 = 1 are both raised to the least size of 3, so the squares look the
        // same and nothing is due.
        QTest::newRow("Cut, 3 at 4x and at 8x") << cut << true << 4.0f << 8.0f << false;
        QTest::newRow("Keep on a colour") << keep << false << 1.0f << 0.5f << false;
        QTest::newRow("Mask view") << int(KvDisplayMode::Mask) << true << 1.0f << 0.5f << false;
        QTest::newRow("Trimap view") << int(KvDisplayMode::Trimap) << true << 1.0f << 0.5f << false;
        QTest::newRow("Original view") << int(KvDisplayMode::Original) << true << 1.0f << 0.5f << false;
    }
    void zoomChangeRendersLaterOnlyWhereTheSquaresChange() {
        QFETCH(int, mode);
        QFETCH(bool, checker);
        QFETCH(float, from);
        QFETCH(float, to);
        QFETCH(bool, renders);
        ModelFixture f(300, 200, fakeEngine());
        f.model.setCheckerboard(checker);
        // Written directly, so that the starting zoom itself does not leave a render pending. The
        // view change after it then renders at this zoom, before the counter is cleared.
        f.model.zoom = from;
        f.model.modeChange(f.model.pictureRect(), static_cast<KvDisplayMode>(mode));
        Seen::shownPixels = 0;
        SignalLog updates(&f.model, &KvImageData::updateView);
        f.model.onZoomChanged(to);
        QCOMPARE(f.model.zoom, to);
        // Checked before control returns to the event loop. The view is told to repaint at once
        // all the same, using the display image as it is.
        QCOMPARE(Seen::shownPixels, 0LL);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toRect(), f.model.pictureRect());
        QCOMPARE(f.model.renderPending(), renders);
        // QTRY_VERIFY runs the event loop while it waits, and this is what lets the delayed render
        // happen. For rows where nothing is pending it passes at once.
        QTRY_VERIFY(!f.model.renderPending());
        QCOMPARE(Seen::shownPixels, renders ? 300LL * 200 : 0LL);
    }

    // Bands of whole rows of at most a megapixel, top to bottom, each shown
    // as it is rendered; within a selection, only the selection.
    void zoomRenderComesInBandsOfAMegapixel_data() {
        // The whole picture has 3,000,000 pixels. A band of 1500 columns may have at most 699 rows
        // to stay within 1,048,576, so at least three bands are needed. The selection of 1200 x
        // 1800 also needs three.
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QRect>("rendered");
        QTest::newRow("whole picture") << QRect() << corners(0, 0, 1499, 1999);
        QTest::newRow("selection") << corners(100, 50, 1299, 1849) << corners(100, 50, 1299, 1849);
    }
    void zoomRenderComesInBandsOfAMegapixel() {
        QFETCH(QRect, selection);
        QFETCH(QRect, rendered);
        ModelFixture f(1500, 2000, fakeEngine());
        f.model.setRoi(selection);
        f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Keep);
        Seen::shownPixels = 0;
        SignalLog updates(&f.model, &KvImageData::updateView);
        f.model.onZoomChanged(0.25f);
        QTRY_VERIFY(!f.model.renderPending());
        QVERIFY(updates.count() > 2);
        int nextRow = rendered.top();
        // Entry 0 is the repaint sent at once by the zoom change, so the bands start at 1.
        for (int i = 1; i < updates.count(); ++i) {
            const QRect band = updates.at(i).at(0).toRect();
            QCOMPARE(band.left(), rendered.left());
            QCOMPARE(band.width(), rendered.width());
            // Each band has to start on the row after the last one. Together with the check of the
            // final row this rules out gaps, overlaps and a different order.
            QCOMPARE(band.top(), nextRow);
            QVERIFY2(qint64(band.width()) * band.height() <= (qint64(1) << 20), qPrintable(QString::number(i)));
            nextRow = band.bottom() + 1;
        }
        QCOMPARE(nextRow, rendered.bottom() + 1);
        QCOMPARE(Seen::shownPixels, qint64(rendered.width()) * rendered.height());
    }

    // A run of zoom changes renders the picture once, after the last.
    void runOfZoomChangesRendersOnce() {
        ModelFixture f(300, 200, fakeEngine());
        f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Cut);
        Seen::shownPixels = 0;
        // 0.9 keeps the squares at 8, and the next four give 10, 13, 17 and 26. Several of the
        // steps would ask for a render on their own, yet the sum below allows one in all.
        for (float z : {0.9f, 0.75f, 0.6f, 0.45f, 0.3f}) f.model.onZoomChanged(z);
        QCOMPARE(Seen::shownPixels, 0LL);
        QTRY_VERIFY(!f.model.renderPending());
        QCOMPARE(Seen::shownPixels, 300LL * 200);
    }

    // What renders the whole working rectangle of the same display image
    // in the meantime, or makes the squares go, takes the pending render's
    // place: nothing renders after it.
    void wholeRenderReplacesThePendingOne_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("update of the picture") << "update";
        QTest::newRow("view change") << "mode";
        QTest::newRow("compute") << "compute";
        QTest::newRow("checkerboard off") << "colour";
        QTest::newRow("new picture") << "setup";
    }
    void wholeRenderReplacesThePendingOne() {
        QFETCH(QString, action);
        ModelFixture f(300, 200, fakeEngine());
        f.fillMask(QRect(0, 0, 50, 200), 255);
        f.fillMask(QRect(250, 0, 50, 200), 1);
        f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Keep);
        f.model.onZoomChanged(0.5f);
        QVERIFY(f.model.renderPending());
        // An empty rectangle asks for the whole working rectangle, the same area that the pending
        // render would cover.
        if (action == "update") f.model.requestUpdate(QRect());
        if (action == "mode") f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Cut);
        if (action == "compute") QCOMPARE(f.model.compute(0), 1);
        if (action == "colour") f.model.setCheckerboard(false);
        if (action == "setup")
            f.model.setupImages(f.width, f.height, f.picture.data(), f.pictureStep, f.mask.data(), f.maskStep,
                                &f.display);
        // Tested without going back to the event loop, so it is the action itself that cleared the
        // pending render and not the render having run meanwhile.
        QVERIFY(!f.model.renderPending());
    }

    // A render of another display image (the window's second view) leaves
    // the pending one; a render of part of the rectangle too.
    void otherRendersLeaveThePendingOne() {
        ModelFixture f(300, 200, fakeEngine());
        f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Keep);
        f.model.onZoomChanged(0.5f);
        // Rows 0 to 100 of 200 only. The rest of the display image would keep the old squares if
        // this cancelled the pending render.
        f.model.requestUpdate(corners(0, 0, 299, 100));
        QVERIFY(f.model.renderPending());
        QImage second(300, 200, QImage::Format_ARGB32);
        QImage* first = f.model.displayImage;
        f.model.displayImage = &second;
        f.model.requestUpdate(QRect());
        QVERIFY(f.model.renderPending());
        // Put back before the event loop runs, so that the pending render draws into the image it
        // was meant for and the model is not left with a pointer to the local one.
        f.model.displayImage = first;
        Seen::shownPixels = 0;
        QTRY_VERIFY(!f.model.renderPending());
        QCOMPARE(Seen::shownPixels, 300LL * 200);
    }

    void undoRedoRepaintsThePicture() {
        ModelFixture f(60, 40, fakeEngine());
        SignalLog updates(&f.model, &KvImageData::updateView);
        QSignalSpy status(&f.model, &KvImageData::historyStatusChange);
        // Request 2 is undo, 3 is redo and 0 clears the history. A refused undo repaints nothing
        // but still reports the status.
        f.model.historyRequest(2);  // refused: nothing to undo
        QVERIFY(updates.isEmpty());
        QCOMPARE(status.count(), 1);
        f.model.setAlpha(1);
        f.model.historyRequest(2);
        QCOMPARE(int(f.maskAt(3, 3)), 126);
        // Undo repaints the whole picture, whatever part the step had changed.
        QCOMPARE(updates.last().at(0).toRect(), corners(0, 0, 59, 39));
        QCOMPARE(status.last().at(0).toInt(), 2);
        f.model.historyRequest(3);
        QCOMPARE(int(f.maskAt(3, 3)), 255);
        f.model.historyRequest(0);
        QCOMPARE(status.last().at(0).toInt(), 0);
    }

    // The reason is only the part of the message that must occur in it. For accepted files it is
    // empty and not looked at.
    void trimapFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("grey of the picture's size") << "grey" << true << "";
        QTest::newRow("indexed through its table") << "indexed" << true << "";
        QTest::newRow("other size") << "small" << false << "is 30 x 40 pixels, the picture is 60 x 40";
        QTest::newRow("32-bit colour") << "argb" << false << "has 32 bits per pixel";
        QTest::newRow("not an image") << "text" << false << "cannot be read as an image";
        QTest::newRow("missing file") << "missing" << false << "cannot be read as an image";
        // Refused before anything is read: a FIFO would block the window for good.
        QTest::newRow("a FIFO") << "fifo" << false << "not a regular file";
        QTest::newRow("a folder") << "folder" << false << "not a regular file";
        // A text chunk that claims 2 GB in a file of a few hundred bytes: the
        // decoder would allocate and clear all of it.
        QTest::newRow("PNG chunk longer than the file")
            << "lying png" << false << "declares more bytes than the file holds";
    }
    void trimapFiles() {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The name ends in .tiff for each kind, even for the PNG, the text, the FIFO and the
        // folder, so the extension does not give away which are refused.
        const QString path = dir.filePath(kind + ".tiff");
        if (kind == "grey" || kind == "small") {
            // Three bands of 20 columns: KEEP, COMPUTE and CUT. The narrow image has the same
            // height and fails by its width alone.
            QImage grey(kind == "grey" ? 60 : 30, 40, QImage::Format_Grayscale8);
            for (int y = 0; y < grey.height(); ++y)
                for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = uchar(x < 20 ? 255 : x < 40 ? 126 : 1);
            QVERIFY(grey.save(path, "TIFF"));
        } else if (kind == "indexed") {
            // Index i stands for grey 255 - i.
            QImage indexed(60, 40, QImage::Format_Indexed8);
            QList<QRgb> table;
            for (int i = 0; i < 256; ++i) table << qRgb(255 - i, 255 - i, 255 - i);
            indexed.setColorTable(table);
            // Index 0 is grey 255, 129 is 126 and 254 is 1, the same bands as in the grey file. A
            // loader that took the indices for greys would put 0, 129 and 254 in the mask and fail
            // the checks below.
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) indexed.scanLine(y)[x] = uchar(x < 20 ? 0 : x < 40 ? 129 : 254);
            QVERIFY(indexed.save(path, "TIFF"));
        } else if (kind == "argb") {
            QImage colour(60, 40, QImage::Format_ARGB32);
            colour.fill(qRgba(255, 126, 1, 255));
            QVERIFY(colour.save(path, "TIFF"));
        } else if (kind == "text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
        } else if (kind == "lying png") {
            QImage grey(60, 40, QImage::Format_Grayscale8);
            grey.fill(126);
            QByteArray png;
            QBuffer buffer(&png);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && grey.save(&buffer, "PNG"));
            // A chunk starts with its length as four bytes, the highest first: 0x7e000025 is
            // 2,113,929,253. Then come the type tEXt and 11 bytes of text, 19 in all. The size is
            // passed in because the zero bytes would otherwise end the string.
            const QByteArray chunk = QByteArray("\x7e\x00\x00\x25tEXtdate:create", 19);
            // The closing IEND chunk of a PNG is 12 bytes: length, type and checksum with no data.
            // The new chunk goes in just before it, so the image data ahead of it is intact.
            png.insert(png.size() - 12, chunk);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png);
        } else if (kind == "fifo") {
            // With no writer at the other end, opening the FIFO for reading would wait forever.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        ModelFixture f(60, 40, fakeEngine());
        const std::vector<uchar> before = f.maskBytes();
        QSignalSpy status(&f.model, &KvImageData::historyStatusChange);
        bool loaded = false;
        {
            // The braces keep the guard to the load alone, so a load that blocks is caught here
            // and the checks after it are not timed.
            HangGuard guard("loading the trimap file " + kind.toStdString(), std::chrono::seconds(30));
            loaded = f.model.loadTrimap(path);
        }
        QCOMPARE(loaded, accepted);
        if (accepted) {
            QCOMPARE(int(f.maskAt(5, 7)), 255);
            QCOMPARE(int(f.maskAt(25, 7)), 126);
            QCOMPARE(int(f.maskAt(45, 7)), 1);
            // The file's rows are copied only as wide as the picture: the padding after row 0
            // keeps its marker.
            QCOMPARE(int(f.mask[60]), 0xEE);
            QCOMPARE(status.count(), 1);
            // A loaded trimap can differ anywhere, so the whole picture counts as touched for the
            // next compute. The load is also one history step.
            QCOMPARE(f.model.pendingRegion, corners(0, 0, 59, 39));
            QVERIFY(f.model.trimapLoadError().isEmpty());
        } else {
            // A refused file leaves no trace: the mask is the same byte for byte, no status is
            // sent and there is nothing to undo.
            QVERIFY(f.maskBytes() == before);
            QVERIFY(status.isEmpty());
            QCOMPARE(f.model.history->status(), 0);
            QVERIFY2(f.model.trimapLoadError().contains(reason), qPrintable(f.model.trimapLoadError()));
            // The message starts with the file's name without its folder.
            QVERIFY(f.model.trimapLoadError().startsWith(kind + ".tiff: "));
        }
    }
};

// Registers the class with the shared test runner. The .moc include after it is needed because a
// class with Q_OBJECT is defined here in a .cpp file, so its generated code has to be compiled
// along with it.
KV_QT_TEST(KvImageDataTest);
#include "kv_image_data_test.moc"
