// The mean of blocks against the pixel-by-pixel reduction, over factors
// that halve their way to the block sums and factors that add them up one
// by one, with sides that are no whole number of blocks.
#include <QImage>
#include <QTest>
#include <random>

#include "editor/support/qt_test_registry.h"
#include "editor/support/reduced_image.h"
#include "model/block_mean.h"

namespace {

QImage noise(int width, int height, unsigned seed) {
    QImage picture(width, height, QImage::Format_ARGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 4; ++i) picture.scanLine(y)[i] = uchar(rng());
    return picture;
}

QImage reduced(const QImage& picture, int factor) {
    QImage out(reducedSide(picture.width(), factor), reducedSide(picture.height(), factor), QImage::Format_ARGB32);
    out.fill(0x5A5A5A5A);
    meanOfBlocks(picture.constBits(), picture.bytesPerLine(), picture.width(), picture.height(), factor, out.bits(),
                 out.bytesPerLine());
    return out;
}

}  // namespace

class BlockMeanTest : public QObject {
    Q_OBJECT
private slots:
    void meanOfEachBlockRoundedHalfUp_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("white");
        QTest::newRow("1") << 1 << 7 << 5 << false;
        QTest::newRow("2, odd sides") << 2 << 37 << 21 << false;
        QTest::newRow("3") << 3 << 40 << 17 << false;
        QTest::newRow("4, sides one past whole blocks") << 4 << 41 << 13 << false;
        QTest::newRow("8") << 8 << 70 << 30 << false;
        // 16 x 16 x 255 is the largest sum a 16-bit lane holds.
        QTest::newRow("16, white: the lanes' largest sums") << 16 << 50 << 35 << true;
        QTest::newRow("16") << 16 << 100 << 40 << false;
        QTest::newRow("32, white") << 32 << 70 << 40 << true;
        QTest::newRow("64, narrower than a block") << 64 << 50 << 70 << false;
        QTest::newRow("6") << 6 << 31 << 14 << false;
    }
    void meanOfEachBlockRoundedHalfUp() {
        QFETCH(int, factor);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, white);
        QImage picture = noise(width, height, unsigned(factor * 1000 + width));
        if (white) picture.fill(0xFFFFFFFF);
        QCOMPARE(reduced(picture, factor), reducedBy(picture, factor));
    }

    // Sums of exactly half a block's count: the byte rounds up.
    void halvesRoundUp() {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x) picture.setPixel(x, y, 0x01010101);  // 8 ones over 16 pixels
        QCOMPARE(reduced(picture, 4).pixel(0, 0), 0x01010101u);
    }
};

KV_QT_TEST(BlockMeanTest);
#include "block_mean_test.moc"
