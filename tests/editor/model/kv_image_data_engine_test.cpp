// The image model on the real engine library: edits land in the wrapped
// shared buffers themselves, a compute turns a band of COMPUTE marks into
// alpha, a fill replaces the area under its seed, and the checkerboard's
// render after a zoom change ends with the pixels of one whole render.
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <functional>

#include "editor/support/qt_test_registry.h"
#include "editor/support/reduced_image.h"
#include "kv_tools.h"
#include "model/kv_history.h"
#include "model_fixture.h"

namespace {

std::unique_ptr<KvImProc> realEngine() { return std::make_unique<KvImProc>(); }

// The real reduced render, noting whether the model handed it block means.
decltype(KvEngineExports::kvShowImageAlphaReduced) realShowReduced = nullptr;
bool lastReducedHadMeans = false;
int showReducedNotingMeans(const unsigned char* picture, int pictureStep, int width, int height, int phaseX, int phaseY,
                           const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                           float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                           float zoom, const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                           float desaturation, int factor, unsigned char* reduced, int reducedStep,
                           const unsigned char* blocks, int blocksStep) {
    lastReducedHadMeans = blocks != nullptr;
    return realShowReduced(picture, pictureStep, width, height, phaseX, phaseY, mask, maskStep, levelHi, levelLo,
                           feather, edgeShift, mode, colour, checkerboard, zoom, keepColour, keepColourStep,
                           keepOpacity, desaturation, factor, reduced, reducedStep, blocks, blocksStep);
}

// Over 2 megapixels: the render after a zoom change takes three bands.
constexpr int kTallWidth = 1024;
constexpr int kTallHeight = 2100;

// KEEP on the left, CUT on the right, computed values rising across the
// middle, so that the Keep and Cut views blend picture and checkerboard.
void markThirds(ModelFixture& f) {
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.maskAt(x, y) = x < f.width / 3 ? 255 : x >= 2 * f.width / 3 ? 1 : uchar((x * 3 + y) & 0xFE);
}

// The whole picture rendered by one call of the engine's preview export at
// the given zoom, with the model's levels, feather, edge shift and colour;
// in the Keep view after the model's blend with its colours and its
// desaturation.
QImage directRender(ModelFixture& f, KvDisplayMode mode, float zoom) {
    QImage view(f.width, f.height, QImage::Format_ARGB32);
    for (int y = 0; y < f.height; ++y)
        std::memcpy(view.scanLine(y), &f.picture[size_t(y) * f.pictureStep], size_t(f.width) * 4);
    const KvImageData& m = f.model;
    if (mode == KvDisplayMode::Keep && m.recovery > 0)
        f.engine->kvShowKeepBlend(view.bits(), int(view.bytesPerLine()), f.width, f.height,
                                  m.colourImage->constBits(), int(m.colourImage->bytesPerLine()), f.mask.data(),
                                  f.maskStep, float(m.recovery) / 100.0f);
    if (mode == KvDisplayMode::Keep && m.desaturation >= 1)
        f.engine->kvDesaturation(view.bits(), int(view.bytesPerLine()), f.width, f.height, f.mask.data(), f.maskStep,
                                 float(m.desaturation) / 100.0f);
    f.engine->kvShowImageAlpha(view.bits(), int(view.bytesPerLine()), f.width, f.height, 0, 0, f.mask.data(),
                               f.maskStep, uchar(m.levelHi), uchar(m.levelLo), m.feather, m.edgeShift, int(mode),
                               m.backgroundColour, m.checkerboard != 0, zoom);
    return view;
}

// Runs the action once, inside the first band's update, while bands remain.
struct AtFirstBand {
    AtFirstBand(KvImageData& model, std::function<void()> action) {
        QObject::connect(&model, &KvImageData::updateView, &context, [this, &model, action] {
            if (done || !model.renderPending()) return;
            done = true;
            action();
        });
    }
    QObject context;
    bool done = false;
};

}  // namespace

class KvImageDataEngineTest : public QObject {
    Q_OBJECT
private slots:
    void strokeWritesTheSharedMask() {
        ModelFixture f(200, 150, realEngine());
        const QRgb before = f.display.pixel(50, 20);
        QPoint from(20, 20), to(80, 20);
        f.model.drawAlphaLine({KvStrokeStep::Segment, from, to, 3, 1, KvTool::Brush});
        QCOMPARE(int(f.maskAt(50, 20)), 255);
        QCOMPARE(int(f.maskAt(50, 23)), 255);
        QCOMPARE(int(f.maskAt(50, 30)), 126);
        for (int y = 0; y < f.height; ++y)
            for (int x = f.width; x < f.maskStep; ++x) QCOMPARE(int(f.maskAt(x, y)), 0xEE);
        // The trimap view shows the new KEEP mark.
        QVERIFY(f.display.pixel(50, 20) != before);
        f.model.drawAlphaLine({KvStrokeStep::End, to, to, 0, 1, KvTool::Brush});
        QCOMPARE(f.model.history->status(), 1);
        // Undo puts the shared bytes back.
        f.model.historyRequest(2);
        QCOMPARE(int(f.maskAt(50, 20)), 126);
    }

    void computeTurnsTheBandIntoAlpha() {
        ModelFixture f(200, 150, realEngine());
        f.model.setQuickMode(0);
        f.fillMask(QRect(0, 0, 60, 150), 255);
        f.fillMask(QRect(140, 0, 60, 150), 1);
        QSignalSpy completed(&f.model, &KvImageData::computeCompleted);
        QCOMPARE(f.model.compute(0), 1);
        QCOMPARE(completed.count(), 1);
        QVERIFY(f.messages.isEmpty());
        // The picture changes colour at x = 100.
        QVERIFY2(f.maskAt(80, 75) > 200, qPrintable(QString::number(f.maskAt(80, 75))));
        QVERIFY2(f.maskAt(120, 75) < 55, qPrintable(QString::number(f.maskAt(120, 75))));
        QCOMPARE(f.maskAt(80, 75) & 1, 0);
        QCOMPARE(int(f.maskAt(10, 75)), 255);
        QCOMPARE(int(f.maskAt(190, 75)), 1);
        QCOMPARE(f.model.history->status(), 1);
    }

    void computeWithoutMarksKeepsTheMask() {
        ModelFixture f(120, 90, realEngine());
        f.model.setQuickMode(0);
        const std::vector<uchar> before = f.maskBytes();
        QCOMPARE(f.model.compute(0), -1);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.first().startsWith("<h3>Cannot Compute</h3><p>Please make sure"));
        QVERIFY(f.maskBytes() == before);
    }

    // After a zoom change the display keeps the old squares, then holds what
    // one whole render at the new zoom gives.
    void zoomChangeEndsWithTheNewSquares_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        QTest::addColumn<int>("levelHi");
        QTest::addColumn<int>("levelLo");
        QTest::addColumn<float>("feather");
        QTest::addColumn<int>("edgeShift");
        const int keep = int(KvDisplayMode::Keep), cut = int(KvDisplayMode::Cut);
        QTest::newRow("Keep, 8 to 16") << keep << 1.0f << 0.5f << 255 << 0 << 0.0f << 0;
        QTest::newRow("Cut, 8 to 3") << cut << 1.0f << 2.5f << 255 << 0 << 0.0f << 0;
        QTest::newRow("Keep with levels, 8 to 26") << keep << 1.0f << 0.3f << 200 << 40 << 0.0f << 0;
        QTest::newRow("Keep feathered, 8 to 16") << keep << 1.0f << 0.5f << 255 << 0 << 0.5f << 0;
        QTest::newRow("Cut with a shifted edge, 4 to 11") << cut << 2.0f << 0.7f << 255 << 0 << 0.0f << 3;
    }
    void zoomChangeEndsWithTheNewSquares() {
        QFETCH(int, mode);
        QFETCH(float, from);
        QFETCH(float, to);
        QFETCH(int, levelHi);
        QFETCH(int, levelLo);
        QFETCH(float, feather);
        QFETCH(int, edgeShift);
        ModelFixture f(kTallWidth, kTallHeight, realEngine());
        markThirds(f);
        f.model.setLevels(levelHi, levelLo);
        f.model.feather = feather;
        f.model.edgeShift = edgeShift;
        f.model.zoom = from;
        const auto view = static_cast<KvDisplayMode>(mode);
        f.model.modeChange(f.model.pictureRect(), view);
        const QImage before = directRender(f, view, from);
        const QImage after = directRender(f, view, to);
        QVERIFY(before != after);
        QCOMPARE(f.display, before);
        f.model.onZoomChanged(to);
        QCOMPARE(f.display, before);
        QTRY_VERIFY(!f.model.renderPending());
        QCOMPARE(f.display, after);
    }

    // Zoom changes in a run, or one more while the bands are under way: the
    // display ends with the last zoom's squares.
    void runOfZoomChangesEndsWithTheLast() {
        ModelFixture f(kTallWidth, kTallHeight, realEngine());
        markThirds(f);
        f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Keep);
        for (float z : {0.8f, 0.6f, 0.45f}) f.model.onZoomChanged(z);
        AtFirstBand again(f.model, [&] { f.model.onZoomChanged(0.3f); });
        QTRY_VERIFY(again.done && !f.model.renderPending());
        QCOMPARE(f.display, directRender(f, KvDisplayMode::Keep, 0.3f));
    }

    // A view change, a compute or the checkerboard turned off while the bands
    // are under way: the display holds the new pixels, and no band comes
    // after to overwrite them.
    void changesDuringTheBandsKeepTheirPixels_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("shown");
        QTest::newRow("to the Cut view") << "Cut" << int(KvDisplayMode::Cut);
        QTest::newRow("to the Mask view") << "Mask" << int(KvDisplayMode::Mask);
        QTest::newRow("compute") << "compute" << int(KvDisplayMode::Keep);
        QTest::newRow("a colour in place of the checkerboard") << "colour" << int(KvDisplayMode::Keep);
    }
    void changesDuringTheBandsKeepTheirPixels() {
        QFETCH(QString, action);
        QFETCH(int, shown);
        ModelFixture f(kTallWidth, kTallHeight, realEngine());
        markThirds(f);
        f.model.setQuickMode(0);
        f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Keep);
        AtFirstBand change(f.model, [&] {
            if (action == "Cut") f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Cut);
            if (action == "Mask") f.model.modeChange(f.model.pictureRect(), KvDisplayMode::Mask);
            if (action == "compute") QCOMPARE(f.model.compute(0), 1);
            if (action == "colour") {
                f.model.setCheckerboard(false);
                f.model.requestUpdate(QRect());
            }
        });
        f.model.onZoomChanged(0.4f);
        QTRY_VERIFY(change.done);
        QVERIFY(!f.model.renderPending());
        const QImage expected = directRender(f, static_cast<KvDisplayMode>(shown), 0.4f);
        QCOMPARE(f.display, expected);
        QTest::qWait(3 * BandedRefresh::kSettleMs);
        QCOMPARE(f.display, expected);
    }

    // A reduced display image holds the mean of each block of the whole
    // render, in every mode, over a picture whose sides are no whole number
    // of blocks and that takes several bands. A change in a box that cuts
    // blocks renders those blocks whole again; a zoom change ends with the
    // new squares, reduced.
    void reducedDisplayHoldsTheMeanOfTheWholeRender_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("factor");
        QTest::addColumn<float>("feather");
        QTest::addColumn<int>("edgeShift");
        QTest::addColumn<bool>("recovered");
        QTest::addColumn<bool>("withMeans");
        const int keep = int(KvDisplayMode::Keep), cut = int(KvDisplayMode::Cut);
        const int original = int(KvDisplayMode::Original), trimap = int(KvDisplayMode::Trimap);
        QTest::newRow("Original, halved") << original << 2 << 0.0f << 0 << false << false;
        QTest::newRow("Trimap, a third") << trimap << 3 << 0.0f << 0 << false << false;
        QTest::newRow("Mask, a quarter") << int(KvDisplayMode::Mask) << 4 << 0.0f << 0 << false << false;
        QTest::newRow("Keep with squares, a quarter") << keep << 4 << 0.0f << 0 << false << false;
        QTest::newRow("Cut feathered, halved") << cut << 2 << 0.5f << 0 << false << false;
        QTest::newRow("Keep with a shifted edge, an eighth") << keep << 8 << 0.0f << 2 << false << false;
        QTest::newRow("Keep with recovered colours, desaturated, a quarter") << keep << 4 << 0.0f << 0 << true << false;
        // The picture's block means, made for large pictures, here for any.
        QTest::newRow("Original from the means, a fifth") << original << 5 << 0.0f << 0 << false << true;
        QTest::newRow("Trimap from the means, a sixth") << trimap << 6 << 0.0f << 0 << false << true;
        QTest::newRow("Keep with squares from the means, a fifth") << keep << 5 << 0.0f << 0 << false << true;
        QTest::newRow("Cut with squares from the means, a seventh") << cut << 7 << 0.0f << 0 << false << true;
        QTest::newRow("Keep from the means, recovered colours, a fifth") << keep << 5 << 0.0f << 0 << true << true;
    }
    void reducedDisplayHoldsTheMeanOfTheWholeRender() {
        QFETCH(int, mode);
        QFETCH(int, factor);
        QFETCH(float, feather);
        QFETCH(int, edgeShift);
        QFETCH(bool, recovered);
        QFETCH(bool, withMeans);
        ModelFixture f(kTallWidth - 3, kTallHeight + 1, realEngine());
        markThirds(f);
        if (withMeans) f.model.pictureMeans.fromPixels = 0;
        realShowReduced = f.engine->kvShowImageAlphaReduced;
        f.engine->kvShowImageAlphaReduced = showReducedNotingMeans;
        f.model.feather = feather;
        f.model.edgeShift = edgeShift;
        if (recovered) {
            // Recovered colours of their own, blended at 40 %, and 30 %
            // desaturation.
            QImage colours(f.width, f.height, QImage::Format_ARGB32);
            colours.fill(qRgb(20, 200, 90));
            *f.model.colourImage = colours;
            f.model.recovery = 40;
            f.model.desaturation = 30;
        }
        f.model.zoom = 0.5f;
        f.display = QImage(kvReducedSide(f.width, factor), kvReducedSide(f.height, factor), QImage::Format_ARGB32);
        f.model.displayScale = factor;
        const auto view = static_cast<KvDisplayMode>(mode);
        f.model.modeChange(f.model.pictureRect(), view);
        QCOMPARE(f.display, reducedBy(directRender(f, view, 0.5f), factor));
        if (withMeans) {
            // Made once the renders have settled; the next render takes
            // blocks from them.
            QTRY_VERIFY(f.model.pictureMeans.at(factor) != nullptr);
            f.display.fill(Qt::magenta);
            f.model.modeChange(f.model.pictureRect(), view);
            QVERIFY(lastReducedHadMeans);
            QCOMPARE(f.display, reducedBy(directRender(f, view, 0.5f), factor));
        }

        const QRect box(factor + 1, 2 * factor + 1, 3 * factor, 2 * factor);
        f.fillMask(box, 1);
        f.model.requestUpdate(box);
        if (feather == 0.0f && edgeShift == 0) QCOMPARE(f.display, reducedBy(directRender(f, view, 0.5f), factor));

        f.model.requestUpdate(QRect());
        f.model.onZoomChanged(0.25f);
        QTRY_VERIFY(!f.model.renderPending());
        QCOMPARE(f.display, reducedBy(directRender(f, view, 0.25f), factor));
    }

    void fillReplacesTheAreaUnderTheSeed() {
        ModelFixture f(120, 90, realEngine());
        f.fillMask(QRect(0, 0, 120, 30), 1);
        QPoint seed(60, 60);
        f.model.drawAlphaFlood(seed, 1);
        QCOMPARE(int(f.maskAt(60, 60)), 255);
        QCOMPARE(int(f.maskAt(5, 89)), 255);
        QCOMPARE(int(f.maskAt(5, 5)), 1);
        QCOMPARE(f.model.history->status(), 1);
    }
};

KV_QT_TEST(KvImageDataEngineTest);
#include "kv_image_data_engine_test.moc"
