// The undo ring: which snapshots come back after a run of pushes, undos and
// redos, the status word after each run, the row stride of a snapshot, and
// when the shown state's copy stands in for the mask.
#include <QImage>
#include <QTest>
#include <cstring>

#include "editor/support/qt_test_registry.h"
#include "model/kv_history.h"

namespace {

// A mask whose every byte is the snapshot's number.
QImage snapshotMask(int width, int height, int number) {
    QImage mask(width, height, QImage::Format_Indexed8);
    mask.fill(uint(number));
    return mask;
}

bool maskIs(const QImage& mask, int number) {
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.constScanLine(y)[x] != number) return false;
    return true;
}

// Byte for byte (the masks carry no colour table to compare pixels by).
bool sameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width())) != 0) return false;
    return true;
}

}  // namespace

class KvHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // A script is a list of steps: "p" pushes the next snapshot number, "u"
    // and "r" undo and redo, "c" clears. The mask then shows `shown` (-1:
    // not checked), the status is `status`, and the last undo/redo answered
    // `lastAnswer`.
    void scripts_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("lastAnswer");
        QTest::newRow("fresh ring refuses undo") << "u" << -1 << 0 << false;
        QTest::newRow("fresh ring refuses redo") << "r" << -1 << 0 << false;
        QTest::newRow("one push: nothing to undo") << "pu" << 0 << 0 << false;
        QTest::newRow("two pushes") << "pp" << 1 << 1 << true;
        QTest::newRow("push push undo") << "ppu" << 0 << 2 << true;
        QTest::newRow("push push undo redo") << "ppur" << 1 << 1 << true;
        QTest::newRow("undo undo push drops the redo chain") << "pppuup" << 3 << 1 << true;
        QTest::newRow("undo undo push then redo refused") << "pppuupr" << 3 << 1 << false;
        QTest::newRow("12 pushes, six undos reach S5")
            << QString("p").repeated(12) + QString("u").repeated(6) << 5 << 2 << true;
        QTest::newRow("12 pushes, seventh undo refused")
            << QString("p").repeated(12) + QString("u").repeated(7) << 5 << 2 << false;
        QTest::newRow("20 pushes, six undos reach the 14th")
            << QString("p").repeated(20) + QString("u").repeated(6) << 13 << 2 << true;
        QTest::newRow("20 pushes, seventh undo refused")
            << QString("p").repeated(20) + QString("u").repeated(7) << 13 << 2 << false;
        QTest::newRow("20 pushes, undo all, redo all")
            << QString("p").repeated(20) + QString("u").repeated(6) + QString("r").repeated(6) << 19 << 1 << true;
        QTest::newRow("clear after edits") << "pppc" << -1 << 0 << true;
        QTest::newRow("clear then one push") << "pppcp" << -1 << 0 << true;
        QTest::newRow("clear then two pushes") << "pppcpp" << 4 << 1 << true;
    }
    void scripts() {
        QFETCH(QString, script);
        QFETCH(int, shown);
        QFETCH(int, status);
        QFETCH(bool, lastAnswer);
        KvHistory ring(7, 5);
        QImage mask = snapshotMask(7, 5, 200);
        int next = 0;
        bool answer = true;
        for (QChar step : script) {
            if (step == 'p') {
                mask.fill(uint(next++));
                ring.push(mask);
            } else if (step == 'u') {
                answer = ring.undo(mask);
            } else if (step == 'r') {
                answer = ring.redo(mask);
            } else if (step == 'c') {
                ring.clear();
            }
        }
        if (shown >= 0) QVERIFY(maskIs(mask, shown));
        QCOMPARE(ring.status(), status);
        QCOMPARE(answer, lastAnswer);
    }

    void twelvePushesUndoInOrder() {
        KvHistory ring(4, 4);
        QImage mask = snapshotMask(4, 4, 0);
        for (int i = 0; i < 12; ++i) {
            mask.fill(uint(i));
            ring.push(mask);
        }
        QCOMPARE(ring.status(), 1);
        for (int expected : {10, 9, 8, 7, 6, 5}) {
            QVERIFY(ring.undo(mask));
            QVERIFY(maskIs(mask, expected));
        }
    }

    // The ring holds one whole copy (stride 20 x 10 rows = 200 bytes) and,
    // per step, the box of bytes the step changed; steps that undo can no
    // longer reach are let go as the ring goes round.
    void holdsTheShownStateAndTheBoxesOfItsSteps() {
        KvHistory ring(18, 10);
        QCOMPARE(ring.heldBytes(), size_t(0));
        QImage mask = snapshotMask(18, 10, 0);
        ring.push(mask);
        QCOMPARE(ring.heldBytes(), size_t(200));
        // A 3 x 2 mark: its box of 6 bytes.
        for (int y = 4; y < 6; ++y)
            for (int x = 7; x < 10; ++x) mask.scanLine(y)[x] = 255;
        ring.push(mask);
        QCOMPARE(ring.heldBytes(), size_t(206));
        // Two marks far apart: the box round both, columns 1..16 of rows 0..9.
        mask.scanLine(0)[1] = 9;
        mask.scanLine(9)[16] = 9;
        ring.push(mask);
        QCOMPARE(ring.heldBytes(), size_t(206 + 16 * 10));
        // The same bytes again: a step of no bytes.
        ring.push(mask);
        QCOMPARE(ring.heldBytes(), size_t(366));
        // Whole-mask fills, 18 x 10 = 180 bytes a step. After ten more
        // pushes the six reachable steps are fills.
        for (int i = 1; i <= 10; ++i) {
            mask.fill(uint(i));
            ring.push(mask);
        }
        QCOMPARE(ring.heldBytes(), size_t(200 + 6 * 180));
        for (int back : {9, 8, 7, 6, 5, 4}) {
            QVERIFY(ring.undo(mask));
            QVERIFY(maskIs(mask, back));
        }
        QVERIFY(!ring.undo(mask));
        QCOMPARE(ring.heldBytes(), size_t(200 + 6 * 180));
    }

    // A whole copy's restore also undid what the mask changed after the
    // state was recorded (a stroke under way): so does a step.
    void stepsAlsoPutBackChangesNotRecorded() {
        KvHistory ring(20, 10);
        QImage mask = snapshotMask(20, 10, 0);
        ring.push(mask);
        mask.scanLine(2)[3] = 7;
        ring.push(mask);
        mask.scanLine(8)[18] = 50;  // not pushed
        QVERIFY(ring.undo(mask));
        QVERIFY(maskIs(mask, 0));
        QCOMPARE(ring.lastRestored(), QRect(QPoint(3, 2), QPoint(18, 8)));
        mask.scanLine(5)[5] = 60;  // not pushed
        QVERIFY(ring.redo(mask));
        QCOMPARE(int(mask.constScanLine(2)[3]), 7);
        QCOMPARE(int(mask.constScanLine(5)[5]), 0);
        QCOMPARE(int(mask.constScanLine(8)[18]), 0);
        QCOMPARE(ring.lastRestored(), QRect(QPoint(3, 2), QPoint(5, 5)));
    }

    // Undo and redo walk the same states any number of times.
    void undoAndRedoRepeatExactly() {
        KvHistory ring(9, 7);
        QImage mask = snapshotMask(9, 7, 0);
        ring.push(mask);
        for (int i = 1; i <= 3; ++i) {
            mask.scanLine(i)[i] = uchar(10 * i);
            ring.push(mask);
        }
        for (int round = 0; round < 3; ++round) {
            for (int i = 3; i >= 1; --i) {
                QVERIFY(ring.undo(mask));
                QCOMPARE(int(mask.constScanLine(i)[i]), 0);
            }
            QVERIFY(maskIs(mask, 0));
            for (int i = 1; i <= 3; ++i) {
                QVERIFY(ring.redo(mask));
                QCOMPARE(int(mask.constScanLine(i)[i]), 10 * i);
            }
        }
    }

    // A step over a box of several megabytes is kept packed: a box of marks
    // (long runs) holds a small part of its bytes, a box of noise about its
    // bytes; either comes back exactly, through undo and redo again and
    // again. The box starts off the first column and its rows are not a
    // whole number of bands.
    void largeStepsAreKeptPackedAndComeBackExactly() {
        const int w = 3001, h = 1500;
        const QRect box(5, 3, 2986, 1488);
        KvHistory ring(w, h);
        QImage keep = snapshotMask(w, h, 255);
        QImage marks = keep.copy();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                marks.scanLine(y)[x] = x < w / 3 ? 200 : x < 2 * w / 3 ? 126 : 0;
        QImage noise = marks.copy();
        quint32 seed = 12345;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.scanLine(y)[x] = uchar(seed >> 24);
            }
        const size_t shownBytes = size_t(ring.stride()) * h;
        const size_t boxBytes = size_t(box.width()) * box.height();

        QImage mask = keep.copy();
        ring.push(mask);
        mask = marks.copy();
        ring.push(mask);
        QVERIFY(ring.heldBytes() < shownBytes + boxBytes / 100);  // the keep state under the marks
        mask = noise.copy();
        ring.push(mask);
        QVERIFY(ring.heldBytes() < shownBytes + boxBytes / 50);  // the marks under the noise

        for (int round = 0; round < 2; ++round) {
            QVERIFY(ring.undo(mask));
            QVERIFY(sameBytes(mask, marks));
            QVERIFY(ring.heldBytes() > shownBytes + boxBytes);  // the noise, as it is
            QVERIFY(ring.undo(mask));
            QVERIFY(sameBytes(mask, keep));
            QVERIFY(ring.redo(mask));
            QVERIFY(sameBytes(mask, marks));
            QVERIFY(ring.redo(mask));
            QVERIFY(sameBytes(mask, noise));
            QCOMPARE(ring.lastRestored(), box);
        }
    }

    void refusedStepTouchesNothing() {
        KvHistory ring(4, 4);
        QImage mask = snapshotMask(4, 4, 9);
        ring.push(mask);
        mask.fill(77u);
        QVERIFY(!ring.undo(mask));
        QVERIFY(!ring.redo(mask));
        QVERIFY(maskIs(mask, 77));
    }

    // An undo or redo reports the box of mask bytes it changed: two marks
    // far apart give the box round both, a step that changes nothing an
    // empty box.
    void stepsReportTheBoxTheyChanged() {
        KvHistory ring(20, 10);
        QImage mask = snapshotMask(20, 10, 0);
        ring.push(mask);
        mask.scanLine(2)[3] = 7;
        mask.scanLine(6)[15] = 7;
        mask.scanLine(6)[16] = 7;
        ring.push(mask);
        QVERIFY(ring.undo(mask));
        QCOMPARE(ring.lastRestored(), QRect(QPoint(3, 2), QPoint(16, 6)));
        QVERIFY(maskIs(mask, 0));
        QVERIFY(ring.redo(mask));
        QCOMPARE(ring.lastRestored(), QRect(QPoint(3, 2), QPoint(16, 6)));
        QCOMPARE(int(mask.constScanLine(6)[16]), 7);

        ring.push(mask);  // the same bytes again
        QVERIFY(ring.undo(mask));
        QVERIFY(ring.lastRestored().isEmpty());
    }

    // The shown state's copy is lent only while the mask holds its bytes:
    // before any push, after a change not recorded and for a mask of
    // another size, nothing is lent.
    void lendsTheShownStateOnlyWhileTheMaskHoldsIt() {
        KvHistory ring(5, 3);
        QImage mask = snapshotMask(5, 3, 7);
        QVERIFY(!ring.shownStateHeldBy(mask));
        ring.push(mask);
        const unsigned char* lent = ring.shownStateHeldBy(mask);
        QVERIFY(lent);
        for (int y = 0; y < 3; ++y) QVERIFY(std::memcmp(lent + y * ring.stride(), mask.constScanLine(y), 5) == 0);
        mask.scanLine(2)[4] = 8;
        QVERIFY(!ring.shownStateHeldBy(mask));
        ring.push(mask);
        QVERIFY(ring.shownStateHeldBy(mask));
        QVERIFY(ring.undo(mask));
        QVERIFY(ring.shownStateHeldBy(mask));
        QVERIFY(!ring.shownStateHeldBy(snapshotMask(4, 3, 7)));
        QVERIFY(!ring.shownStateHeldBy(snapshotMask(5, 4, 7)));
    }

    // Width 5 rounds up to a stride of 8; the padding of a snapshot row must
    // neither be copied from nor into the mask's own padding.
    void strideRoundsUpRowsCopyWidth() {
        KvHistory ring(5, 3);
        QCOMPARE(ring.stride(), 8);
        QCOMPARE(KvHistory(8, 1).stride(), 8);
        QCOMPARE(KvHistory(1, 1).stride(), 4);

        // A mask with a wide row pitch over an outside buffer.
        constexpr int pitch = 12;
        QByteArray bytes(pitch * 3, char(0xEE));
        QImage mask(reinterpret_cast<uchar*>(bytes.data()), 5, 3, pitch, QImage::Format_Indexed8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) mask.scanLine(y)[x] = uchar(10 * y + x);
        ring.push(mask);
        ring.push(snapshotMask(5, 3, 99));
        QVERIFY(ring.undo(mask));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) QCOMPARE(int(uchar(bytes[y * pitch + x])), 10 * y + x);
            for (int x = 5; x < pitch; ++x) QCOMPARE(uchar(bytes[y * pitch + x]), uchar(0xEE));
        }
    }
};

KV_QT_TEST(KvHistoryTest);
#include "kv_history_test.moc"
