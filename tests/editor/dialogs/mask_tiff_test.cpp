// Trimap/mask files: every byte survives a round trip, the stage travels in
// the file's own tag, files written with the stage in bit 1 of the first
// pixel (no tag) still open in the right stage, and a failed save keeps the
// file that was there.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include "editor/support/qt_test_registry.h"
#include "model/mask_tiff.h"
#include "model/trimap_file.h"

namespace {

// Every byte value appears, the first pixel included.
QImage everyByteMask(uchar first) {
    // The width of 37 is not a multiple of 4, so QImage pads each scan line to 40 bytes and code
    // that ignored the stride would shift the rows.
    QImage mask(37, 19, QImage::Format_Indexed8);
    QList<QRgb> grey;
    // Entry i is grey i, so turning indexes into grey levels leaves each byte as it is.
    for (int i = 0; i < 256; ++i) grey << qRgb(i, i, i);
    mask.setColorTable(grey);
    // Because 7 and 256 share no factor, 256 pixels in a row take all 256 values. The picture has
    // 703 pixels, so the value 0 that `first` may replace at pixel 0 comes back at pixel 256.
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) mask.scanLine(y)[x] = uchar((y * mask.width() + x) * 7);
    mask.scanLine(0)[0] = first;
    return mask;
}

bool sameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    // Compares width() bytes per row and leaves out the padding, which is not picture content.
    // Both images must hold one byte per pixel.
    for (int y = 0; y < a.height(); ++y)
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width())) != 0) return false;
    return true;
}

}  // namespace

class MaskTiffTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEveryByteAndTheStage_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("trimap");
        // 1 (CUT) and 255 (KEEP) are the bytes the bit flag used to change.
        QTest::newRow("trimap, first byte CUT") << 1 << true;
        QTest::newRow("trimap, first byte KEEP") << 255 << true;
        // 255 and 126 both have bit 1 set but are saved as masks, so these rows pass only if the
        // tag outranks the bit. The CUT row is the reverse: bit clear, stage Trimap.
        QTest::newRow("mask, first byte KEEP") << 255 << false;
        QTest::newRow("mask, first byte 126") << 126 << false;
        QTest::newRow("mask, first byte 0") << 0 << false;
    }
    void roundTripKeepsEveryByteAndTheStage() {
        QFETCH(int, first);
        QFETCH(bool, trimap);
        QTemporaryDir dir;
        const QString path = dir.filePath("mask.tiff");
        const QImage mask = everyByteMask(uchar(first));
        // An empty string means success; comparing with it, rather than testing isEmpty(), prints
        // the error text when the save fails.
        QCOMPARE(writeMaskTiff(path, mask, trimap ? MaskFileStage::Trimap : MaskFileStage::Mask), QString());
        const TrimapFile loaded = readTrimapFile(path, mask.size());
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QVERIFY(sameBytes(loaded.grey, mask));
        QCOMPARE(maskFileStage(path, loaded.grey.constScanLine(0)[0]),
                 trimap ? MaskFileStage::Trimap : MaskFileStage::Mask);
    }

    // Files from the earlier format: Qt's TIFF writer, stage in bit 1 (value 2).
    void untaggedFileTakesTheStageFromBitOne_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("trimap");
        // Bit 1 has the value 2: it is set in 126 (01111110) and 3 (00000011), and clear in 124
        // (01111100) and 253 (11111101).
        QTest::newRow("bit set: trimap") << 126 << true;
        QTest::newRow("bit set on CUT: trimap") << 3 << true;
        QTest::newRow("bit clear: mask") << 124 << false;
        QTest::newRow("bit clear on KEEP: mask") << 253 << false;
    }
    void untaggedFileTakesTheStageFromBitOne() {
        QFETCH(int, first);
        QFETCH(bool, trimap);
        QTemporaryDir dir;
        const QString path = dir.filePath("old.tiff");
        const QImage mask = everyByteMask(uchar(first));
        QImageWriter writer(path, "TIFF");
        writer.setQuality(100);
        QVERIFY(writer.write(mask));
        const TrimapFile loaded = readTrimapFile(path, mask.size());
        QVERIFY(loaded.ok());
        // The flag bit is not stripped on reading: a first pixel of 126 must come back as 126.
        QVERIFY(sameBytes(loaded.grey, mask));
        QCOMPARE(maskFileStage(path, loaded.grey.constScanLine(0)[0]),
                 trimap ? MaskFileStage::Trimap : MaskFileStage::Mask);
    }

    void failedSaveKeepsTheExistingFile() {
        if (geteuid() == 0) QSKIP("root writes into any folder");
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.tiff");
        const QImage original = everyByteMask(9);
        QCOMPARE(writeMaskTiff(path, original, MaskFileStage::Trimap), QString());
        // The file itself stays writable, but nothing can be created or renamed in the folder. A
        // save that overwrote the file in place would succeed here and fail the test.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const QString error = writeMaskTiff(path, everyByteMask(200), MaskFileStage::Mask);
        // Restored before the checks, because a failed QVERIFY returns at once and QTemporaryDir
        // could not empty a read-only folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!error.isEmpty());
        const TrimapFile loaded = readTrimapFile(path, original.size());
        QVERIFY(loaded.ok());
        QVERIFY(sameBytes(loaded.grey, original));
        // Hidden files count too, so a leftover temporary file with a dot name is noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // The rename step fails: nothing is left behind.
    void saveOverAFolderFailsAndLeavesNoTemporaryFile() {
        QTemporaryDir dir;
        // A folder already holds the target name, and a file cannot be renamed over it.
        QVERIFY(QDir(dir.path()).mkpath("taken.tiff/inside"));
        QVERIFY(!writeMaskTiff(dir.filePath("taken.tiff"), everyByteMask(0), MaskFileStage::Mask).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"taken.tiff"});
    }

    void saveIntoMissingFolderFails() {
        QTemporaryDir dir;
        QVERIFY(!writeMaskTiff(dir.filePath("no/such/folder/m.tiff"), everyByteMask(0), MaskFileStage::Mask).isEmpty());
    }

    void fileOfAnotherSizeIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath("small.tiff");
        QCOMPARE(writeMaskTiff(path, everyByteMask(0), MaskFileStage::Trimap), QString());
        // The file is 37 x 19; one column of difference is enough for a refusal.
        QVERIFY(!readTrimapFile(path, QSize(38, 19)).ok());
    }
};
KV_QT_TEST(MaskTiffTest);
#include "mask_tiff_test.moc"
