// The image model on the real engine library: edits land in the wrapped
// shared buffers themselves, a compute turns a band of COMPUTE marks into
// alpha, and a fill replaces the area under its seed.
#include <QSignalSpy>
#include <QTest>

#include "editor/support/qt_test_registry.h"
#include "model/kv_history.h"
#include "model_fixture.h"

namespace {

std::unique_ptr<KvImProc> realEngine() { return std::make_unique<KvImProc>(); }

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
