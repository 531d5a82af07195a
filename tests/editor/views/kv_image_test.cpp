// The paint view: its zoom and offset arithmetic, and the signals its mouse
// gestures send for each tool.
#include <QSignalSpy>
#include <QTest>
#include <limits>

#include "editor/support/qt_test_registry.h"
#include "editor/support/signal_log.h"
#include "mouse.h"
#include "views/kv_image.h"
#include "views/view_rounding.h"

namespace {

// Entry i of the log holds one signal's arguments, and the stroke event is the first of them.
// value() gives a default-built event if the stored type differs, so a wrong signal shows up as
// wrong fields.
KvStrokeEvent lineAt(const SignalLog& spy, int i) { return spy.at(i).at(0).value<KvStrokeEvent>(); }

// A view of a picture of the given size, sized without being shown.
struct View {
    // Must stay above image, which is handed its address: the picture is then built first and
    // destroyed last. Tests may assign a new QImage to it, since the address stays the same.
    QImage picture;
    KvImage image;
    View(QSize pictureSize, QSize widgetSize, QImage::Format format = QImage::Format_ARGB32)
        : picture(pictureSize, format), image(&picture) {
        // A QImage made from a size and a format has undefined pixels until it is filled.
        picture.fill(0);
        image.resize(widgetSize);
    }
};

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without the ending, which then runs once per row, each time with a
// fresh View.
class KvImageTest : public QObject {
    Q_OBJECT
private slots:
    void roundsHalvesUp_data() {
        QTest::addColumn<double>("d");
        QTest::addColumn<int>("rounded");
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("2.49") << 2.49 << 2;
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("-0.5") << -0.5 << 0;
        // The row that tells this rule from std::round, which takes halves away from zero and
        // would give -3. Adding 0.5 and rounding down gives -2.
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("-2.6") << -2.6 << -3;
        QTest::newRow("-2.4") << -2.4 << -2;
        QTest::newRow("-3") << -3.0 << -3;
    }
    void roundsHalvesUp() {
        QFETCH(double, d);
        QFETCH(int, rounded);
        QCOMPARE(roundHalfUp(d), rounded);
    }

    void quickRadius_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("radius");
        QTest::newRow("300 x 200") << QSize(300, 200) << 1;
        QTest::newRow("4000 x 3000") << QSize(4000, 3000) << 11;
        // The radius does not simply follow the longer side: 9000 is more than twice 4000, yet the
        // radius only goes from 11 to 13.
        QTest::newRow("9000 x 100") << QSize(9000, 100) << 13;
        QTest::newRow("800 x 800") << QSize(800, 800) << 3;
    }
    void quickRadius() {
        QFETCH(QSize, picture);
        QFETCH(int, radius);
        // One bit per pixel keeps the large rows cheap: 4000 x 3000 takes about 1.5 MB instead of
        // 48 MB at 32 bits. The radius is read straight after construction, so the view must have
        // set it by then.
        View v(picture, QSize(100, 100), QImage::Format_Mono);
        QCOMPARE(v.image.quickRadius, radius);
    }

    // The picture is 1000 x 800 and s is the smaller of width / 1000 and height / 800. The fit is
    // the largest 1/n not above s, and at most 1: for s = 0.45, 1 / s is 2.22, n rounds up to 3
    // and the fit is 1/3.
    void fitZoom_data() {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<double>("fit");
        QTest::newRow("bigger widget: 1") << QSize(2000, 1000) << 1.0;
        QTest::newRow("s = 0.5 gives 1/2") << QSize(500, 400) << 0.5;
        QTest::newRow("s = 0.45 gives 1/3") << QSize(450, 400) << 1.0 / 3;
        QTest::newRow("s = 0.3 gives 1/4") << QSize(1000, 240) << 0.25;
        QTest::newRow("height decides") << QSize(1000, 200) << 0.25;
        // Scales just below a whole fraction take the next one down, so the
        // whole picture shows.
        QTest::newRow("s = 0.94 gives 1/2") << QSize(940, 800) << 0.5;
        QTest::newRow("s = 0.48 gives 1/3") << QSize(480, 800) << 1.0 / 3;
        QTest::newRow("s = 0.33 gives 1/4") << QSize(330, 800) << 0.25;
        // Here 267 / 800 = 0.33375, a hair above 1/3, so 1/3 still fits; 0.33 in the row before is
        // a hair below and drops to 1/4.
        QTest::newRow("s just above 1/3 gives 1/3") << QSize(1000, 267) << 1.0 / 3;
    }
    void fitZoom() {
        QFETCH(QSize, widget);
        QFETCH(double, fit);
        View v(QSize(1000, 800), widget);
        QCOMPARE(v.image.fitZoom(), fit);
    }

    // An empty widget gives no usable scale, so the current zoom comes back unchanged. One empty
    // side is enough, as the 0 x 300 case shows.
    void fitZoomOfAnEmptyWidgetKeepsTheZoom() {
        View v(QSize(1000, 800), QSize(0, 0));
        v.image.zoom = 0.5;
        QCOMPARE(v.image.fitZoom(), 0.5);
        v.image.resize(0, 300);
        QCOMPARE(v.image.fitZoom(), 0.5);
    }

    void clampOffset_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("clamped");
        // Picture 400 x 300 in a 200 x 200 widget.
        QTest::newRow("positive offset lowered to 0") << 1.0 << QPoint(50, 30) << QPoint(0, 0);
        // An offset may run from widget size minus shown size up to 0. At zoom 1 that is -200 to 0
        // across (200 - 400) and -100 to 0 down (200 - 300), so -300 and -150 are raised to those
        // ends.
        QTest::newRow("right edge inside raised") << 1.0 << QPoint(-300, -150) << QPoint(-200, -100);
        QTest::newRow("inside range kept") << 1.0 << QPoint(-120, -40) << QPoint(-120, -40);
        // At 0.25 the picture covers 100 x 75, less than the widget on both axes, so the asked
        // offset is dropped for the centred one: (200 - 100) / 2 = 50 and (200 - 75) / 2 = 62.5,
        // cut to 62.
        QTest::newRow("smaller picture centred") << 0.25 << QPoint(-80, 70) << QPoint(50, 62);
        // At 0.5 the width is exactly 200, which leaves 0 as the only offset across. The height is
        // 150, so that axis is centred at 25. Each axis is settled by itself.
        QTest::newRow("one axis centred") << 0.5 << QPoint(-10, -10) << QPoint(-0, 25);
    }
    void clampOffset() {
        QFETCH(double, zoom);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, clamped);
        View v(QSize(400, 300), QSize(200, 200));
        v.image.zoom = zoom;
        v.image.offsetX = offset.x();
        v.image.offsetY = offset.y();
        SignalLog rect(&v.image, &KvImage::viewRectChanged);
        v.image.clampOffset();
        QCOMPARE(QPoint(v.image.offsetX, v.image.offsetY), clamped);
        // The signal goes out once per call, even in the row where the offset was already in range
        // and does not move.
        QCOMPARE(rect.count(), 1);
    }

    // While its display image is let go of, a view keeps the picture's size:
    // its fit zoom and its offsets hold through a resize, and it paints its
    // copy of what it showed.
    void heldViewKeepsThePictureSize() {
        View v(QSize(400, 300), QSize(200, 200));
        v.picture.fill(qRgb(10, 200, 30));
        v.image.offsetX = -120;
        v.image.offsetY = -40;
        const double fit = v.image.fitZoom();
        // Has to come before the picture is emptied on the next line: the view takes its copy and
        // the 400 x 300 size while the pixels are still there.
        v.image.holdShownPicture();
        v.picture = QImage();
        v.image.resize(220, 210);
        // In the 220 x 210 widget the offsets may go down to -180 and -90, so -120 and -40 stay.
        // If the view took its size from the emptied picture, this range would be wrong and the
        // offsets would move.
        v.image.clampOffset();
        QVERIFY(v.image.holdsShownPicture());
        QCOMPARE(QPoint(v.image.offsetX, v.image.offsetY), QPoint(-120, -40));
        QCOMPARE(v.image.visibleImageRect(), QRect(QPoint(120, 40), QPoint(339, 249)));
        QCOMPARE(v.image.fitZoom(), fit);  // still 1/2 of the 400 x 300 picture
        QCOMPARE(v.image.grab().toImage().pixel(100, 100), qRgb(10, 200, 30));
        // The new picture is put in place before the held copy is dropped, so the view has a full
        // image to go back to.
        v.picture = QImage(400, 300, QImage::Format_ARGB32);
        v.image.dropHeldPicture();
        QVERIFY(!v.image.holdsShownPicture());
    }

    // A reduced display image: the view keeps the picture's size for its
    // fit and coordinates, and paints each image pixel over the picture's
    // block it stands for (at a zoom of 1 / factor, one screen pixel each).
    void reducedImageStandsForThePicture() {
        View v(QSize(100, 75), QSize(120, 90));  // a 400 x 300 picture halved twice
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x < 100; ++x) v.picture.setPixel(x, y, qRgb(x * 2, y * 3, (x + y) & 0xFF));
        v.image.setDisplayScale(4, QSize(400, 300));
        QCOMPARE(v.image.pictureSize(), QSize(400, 300));
        QCOMPARE(v.image.fitZoom(), 0.25);
        // Zero is below the fit, so setZoom takes the fit: 120 / 400 and 90 / 300 are both 0.3,
        // which gives 1/4. The picture then covers 100 x 75 and is centred at (10, 7), with 7.5
        // cut to 7.
        v.image.setZoom(0);
        QCOMPARE(v.image.zoom, 0.25);
        QCOMPARE(QPoint(v.image.offsetX, v.image.offsetY), QPoint(10, 7));
        // The point is 10 and 20 screen pixels inside the picture. Divided by 0.25 that is (40,
        // 80), in coordinates of the 400 x 300 picture and not of the 100 x 75 image.
        QCOMPARE(v.image.widgetToPicture(QPoint(10 + 10, 7 + 20)), QPoint(40, 80));
        const QImage shown = v.image.grab().toImage();
        // Two opposite corners and an inner point, so an error in scale or offset cannot hide. At
        // this zoom image pixel p lands on screen pixel p plus the offset.
        for (const QPoint p : {QPoint(0, 0), QPoint(99, 74), QPoint(37, 51)})
            QCOMPARE(shown.pixel(p + QPoint(10, 7)), v.picture.pixel(p));
    }

    void visibleRect() {
        View v(QSize(400, 300), QSize(200, 100));
        v.image.offsetX = -100;
        v.image.offsetY = -50;
        QCOMPARE(v.image.visibleImageRect(), QRect(QPoint(100, 50), QPoint(299, 149)));
        v.image.zoom = 0.25;
        v.image.clampOffset();
        // The far corner is the picture point under the last screen pixel covered, not the
        // picture's last pixel. The picture covers 100 x 75 on screen, and 99 / 0.25 = 396 and 74
        // / 0.25 = 296.
        QCOMPARE(v.image.visibleImageRect(), QRect(QPoint(0, 0), QPoint(396, 296)));
    }

    void setZoom_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("changed");
        // Picture 1000 x 800 in a 500 x 400 widget: fit 1/2.
        QTest::newRow("above the cap") << 1.0 << 8.0 << 4.0 << true;
        QTest::newRow("below fit takes fit") << 1.0 << 0.1 << 0.5 << true;
        // A change this small is dropped altogether: the zoom stays exactly 1 and no signal is
        // sent. The limit lies somewhere between this row's 0.0005 and the next row's 0.002.
        QTest::newRow("within tolerance") << 1.0 << 1.0005 << 1.0 << false;
        QTest::newRow("just past tolerance") << 1.0 << 1.002 << 1.002 << true;
        QTest::newRow("two") << 1.0 << 2.0 << 2.0 << true;
    }
    void setZoom() {
        QFETCH(double, start);
        QFETCH(double, asked);
        QFETCH(double, result);
        QFETCH(bool, changed);
        View v(QSize(1000, 800), QSize(500, 400));
        v.image.zoom = start;
        SignalLog rect(&v.image, &KvImage::viewRectChanged);
        v.image.setZoom(asked);
        QCOMPARE(v.image.zoom, result);
        QCOMPARE(rect.isEmpty(), !changed);
    }

    // The picture point at the centre of the view stays there.
    void setZoomKeepsTheCentre() {
        View v(QSize(1000, 800), QSize(500, 400));
        v.image.offsetX = -200;
        v.image.offsetY = -100;
        const QRect before = v.image.visibleImageRect();
        // The view's middle (250, 200) lies over picture point (450, 300). At zoom 2 that needs
        // offsets of 250 - 900 = -650 and 200 - 600 = -400, both inside the allowed range, so
        // clamping does not disturb the centre.
        v.image.setZoom(2.0);
        const QRect after = v.image.visibleImageRect();
        // One pixel of slack covers the rounding of rectangle edges and of center(). The width
        // checked below is 500 / 2 = 250 picture pixels.
        QVERIFY(qAbs(before.center().x() - after.center().x()) <= 1);
        QVERIFY(qAbs(before.center().y() - after.center().y()) <= 1);
        QVERIFY(qAbs(after.width() - 250) <= 1);
    }

    void offsetMovesByPicturePixels() {
        View v(QSize(1000, 800), QSize(200, 200));
        v.image.zoom = 2.0;
        v.image.offsetX = -500;
        v.image.offsetY = -500;
        QPoint step(-10, 7);
        // The step counts picture pixels, so it is multiplied by the zoom before it is added: -500
        // - 10 * 2 = -520 and -500 + 7 * 2 = -486.
        v.image.updateOrigPositionWithOffset(step);
        QCOMPARE(QPoint(v.image.offsetX, v.image.offsetY), QPoint(-520, -486));
    }

    void mappingsRoundTrip() {
        View v(QSize(1000, 800), QSize(200, 200));
        v.image.zoom = 0.5;
        v.image.offsetX = 13;
        v.image.offsetY = -7;
        QCOMPARE(v.image.widgetToPicture(QPoint(13, -7)), QPoint(0, 0));
        // Zoom first, then offset: 100 * 0.5 + 13 = 63 and 100 * 0.5 - 7 = 43. The way back takes
        // the offset off first and then divides.
        QCOMPARE(v.image.pictureToWidget(QPoint(100, 100)), QPoint(63, 43));
        QCOMPARE(v.image.widgetToPicture(QPoint(63, 43)), QPoint(100, 100));
        // -2.5 rounds up to -2, not away from zero.
        v.image.zoom = 2.0;
        v.image.offsetX = 0;
        QCOMPARE(v.image.widgetToPicture(QPoint(-5, 0)).x(), -2);
    }

    void strokeEnds_data() {
        QTest::addColumn<int>("autoCompute");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<KvStrokeStep>("endStep");
        QTest::addColumn<int>("value");
        QTest::newRow("brush, no auto compute") << 0 << false << KvStrokeStep::End << 1;
        QTest::newRow("brush, auto compute") << 1 << false << KvStrokeStep::EndAndCompute << 1;
        // The quick brush ends with a compute although autoCompute is 0, and it paints quickValue
        // (0) instead of brushValue (1).
        QTest::newRow("quick brush always computes") << 0 << true << KvStrokeStep::EndAndCompute << 0;
    }
    void strokeEnds() {
        QFETCH(int, autoCompute);
        QFETCH(bool, quick);
        QFETCH(KvStrokeStep, endStep);
        QFETCH(int, value);
        View v(QSize(400, 300), QSize(400, 300));
        v.image.brushValue = 1;
        v.image.brushRadius = 6;
        v.image.autoCompute = autoCompute;
        // Brush and quick brush are given different values, 1 and 0, so the value in the events
        // shows which one was used.
        v.image.setQuickBrush(quick);
        v.image.quickValue = 0;
        SignalLog lines(&v.image, &KvImage::drawAlphaLine);
        press(&v.image, QPoint(10, 10));
        drag(&v.image, QPoint(20, 15));
        release(&v.image, QPoint(20, 15));
        // One event for each mouse action: a dab on press, a segment for the move and an end on
        // release. The release is at the last move's point, so no further segment is expected.
        QCOMPARE(lines.count(), 3);
        const int radius = quick ? v.image.quickRadius : 6;
        const KvStrokeEvent dab = lineAt(lines, 0);
        QCOMPARE(dab.step, KvStrokeStep::Begin);
        QCOMPARE(dab.from, QPoint(10, 10));
        QCOMPARE(dab.to, QPoint(10, 10));
        QCOMPARE(dab.radius, radius);
        const KvStrokeEvent segment = lineAt(lines, 1);
        QCOMPARE(segment.step, KvStrokeStep::Segment);
        QCOMPARE(segment.from, QPoint(10, 10));
        QCOMPARE(segment.to, QPoint(20, 15));
        QCOMPARE(segment.radius, radius);
        const KvStrokeEvent end = lineAt(lines, 2);
        QCOMPARE(end.from, QPoint(20, 15));
        QCOMPARE(end.step, endStep);
        QCOMPARE(end.value, value);
        QCOMPARE(end.tool, KvTool::Brush);
    }

    void shiftClickJoinsTheLastPoint() {
        View v(QSize(400, 300), QSize(400, 300));
        SignalLog lines(&v.image, &KvImage::drawAlphaLine);
        click(&v.image, QPoint(30, 40));
        press(&v.image, QPoint(90, 70), Qt::ShiftModifier);
        // The click already logged entries 0 and 1, its dab and its end, so the Shift press is
        // entry 2. It starts at the click's point, which the view must remember after the release.
        const KvStrokeEvent joined = lineAt(lines, 2);
        QCOMPARE(joined.from, QPoint(30, 40));
        QCOMPARE(joined.to, QPoint(90, 70));
        QVERIFY(joined.draws());
        release(&v.image, QPoint(90, 70));
        press(&v.image, QPoint(100, 100));
        // Entry 3 is the release. Without Shift the next press starts at its own point and ignores
        // the remembered (90, 70).
        QCOMPARE(lineAt(lines, 4).from, QPoint(100, 100));
    }

    void otherButtonsSendNothing() {
        View v(QSize(400, 300), QSize(400, 300));
        SignalLog lines(&v.image, &KvImage::drawAlphaLine);
        sendMouse(&v.image, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
        // Qt reports no button as the cause of a move; the held right button appears only in the
        // set of pressed buttons. A view that looked at the wrong one of the two could start a
        // stroke here.
        sendMouse(&v.image, QEvent::MouseMove, QPoint(9, 9), Qt::NoButton, Qt::RightButton);
        sendMouse(&v.image, QEvent::MouseButtonRelease, QPoint(9, 9), Qt::RightButton, Qt::NoButton);
        QVERIFY(lines.isEmpty());
    }

    void fillOnlyInsideThePicture() {
        // 100 x 80 picture centred in 300 x 200: it starts at (100, 60).
        View v(QSize(100, 80), QSize(300, 200));
        v.image.tool = KvTool::Fill;
        v.image.brushValue = 2;
        // This call centres the picture. The positions clicked below count on that offset.
        v.image.clampOffset();
        SignalLog floods(&v.image, &KvImage::drawAlphaFlood);
        // This lies in the margin: less the offset it is (-80, -40), outside the picture. The
        // second click gives (110 - 100, 70 - 60) = (10, 10).
        click(&v.image, QPoint(20, 20));
        QVERIFY(floods.isEmpty());
        click(&v.image, QPoint(110, 70));
        QCOMPARE(floods.count(), 1);
        QCOMPARE(floods.at(0).at(0).toPoint(), QPoint(10, 10));
        QCOMPARE(floods.at(0).at(1).toInt(), 2);
    }

    void marquee_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("sent");
        QTest::newRow("drag down right") << QPoint(10, 20) << QPoint(60, 80) << QRect(QPoint(10, 20), QPoint(60, 80));
        QTest::newRow("drag up left") << QPoint(60, 80) << QPoint(10, 20) << QRect(QPoint(10, 20), QPoint(60, 80));
        // Both corners count, so 10 to 12 and 20 to 29 make 3 x 10. So small a drag is taken as a
        // wish to clear, and the empty rectangle is sent.
        QTest::newRow("3 x 10 clears") << QPoint(10, 20) << QPoint(12, 29) << QRect();
        QTest::newRow("clipped to the picture")
            << QPoint(350, 250) << QPoint(500, 400) << QRect(QPoint(350, 250), QPoint(399, 299));
    }
    void marquee() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, sent);
        View v(QSize(400, 300), QSize(600, 450));
        v.image.tool = KvTool::Marquee;
        // With zero offsets at zoom 1, widget and picture positions are the same. clampOffset is
        // not called, since it would centre the 400 x 300 picture in the larger widget.
        v.image.offsetX = v.image.offsetY = 0;
        SignalLog roi(&v.image, &KvImage::setRoi);
        press(&v.image, from);
        drag(&v.image, (from + to) / 2);
        drag(&v.image, to);
        release(&v.image, to);
        // Four mouse events give three signals. The first is the empty rectangle from the press,
        // which clears any old selection, and the last is the finished one, with ordered corners
        // and clipped to the picture.
        QCOMPARE(roi.count(), 3);
        QCOMPARE(roi.at(0).at(0).toRect(), QRect());
        QCOMPARE(roi.last().at(0).toRect(), sent);
        QCOMPARE(v.image.selection, sent);
    }

    void marqueePressClearsTheSelection() {
        View v(QSize(400, 300), QSize(400, 300));
        v.image.tool = KvTool::Marquee;
        v.image.selection = QRect(10, 10, 50, 50);
        SignalLog roi(&v.image, &KvImage::setRoi);
        // The press alone clears the selection, without a drag or a release.
        press(&v.image, QPoint(200, 200));
        QCOMPARE(v.image.selection, QRect());
        QCOMPARE(roi.count(), 1);
        QCOMPARE(roi.at(0).at(0).toRect(), QRect());
    }

    void handPansByWholePicturePixels() {
        View v(QSize(1000, 800), QSize(200, 200));
        v.image.tool = KvTool::Hand;
        v.image.zoom = 2.0;
        v.image.offsetX = v.image.offsetY = -400;
        QSignalSpy started(&v.image, &KvImage::panStarted);
        QSignalSpy completed(&v.image, &KvImage::panCompleted);
        press(&v.image, QPoint(100, 100));
        drag(&v.image, QPoint(95, 103));
        // The drag is (-5, 3) on screen, or (-2.5, 1.5) in picture pixels. Halves round up, to
        // (-2, 2), and times the zoom of 2 the offsets move by -4 and 4.
        QCOMPARE(QPoint(v.image.offsetX, v.image.offsetY), QPoint(-404, -396));
        release(&v.image, QPoint(95, 103));
        QCOMPARE(started.count(), 1);
        QCOMPARE(completed.count(), 1);
    }

    // Sub-mode after each release, starting from painting.
    void subModeCycles_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("sticky");
        QTest::addColumn<QList<int>>("modes");
        // Sub-mode 0 paints, 1 picks the foreground colour and 2 the background colour. Four
        // clicks paint, pick foreground, pick background and paint again, and each release moves
        // on to the next mode.
        QTest::newRow("dual colour") << 6 << false << QList<int>{1, 2, 0, 1};
        QTest::newRow("foreground range") << 7 << false << QList<int>{1, 0, 1};
        QTest::newRow("background range") << 8 << false << QList<int>{2, 0, 2};
        QTest::newRow("sticky dual colour") << 6 << true << QList<int>{};
        QTest::newRow("sticky background range") << 8 << true << QList<int>{};
    }
    void subModeCycles() {
        QFETCH(int, tool);
        QFETCH(bool, sticky);
        QFETCH(QList<int>, modes);
        View v(QSize(400, 300), QSize(400, 300));
        v.image.tool = static_cast<KvTool>(tool);
        v.image.sticky = sticky;
        v.image.brushValue = 1;
        QSignalSpy changes(&v.image, &KvImage::brushModeChanged);
        SignalLog lines(&v.image, &KvImage::drawAlphaLine);
        SignalLog fgPicks(&v.image, &KvImage::pickFgColorAt);
        SignalLog bgPicks(&v.image, &KvImage::pickBgColorAt);
        // The sticky rows expect no mode changes, so their list is empty and cannot set the number
        // of clicks.
        const int clicks = sticky ? 3 : int(modes.size());
        for (int i = 0; i < clicks; ++i) click(&v.image, QPoint(50 + i, 60));
        QCOMPARE(changes.count(), int(modes.size()));
        for (int i = 0; i < modes.size(); ++i) {
            QCOMPARE(changes.at(i).at(0).toInt(), modes[i]);
            QCOMPARE(changes.at(i).at(1).toInt(), 1);
        }
        if (sticky) {
            QCOMPARE(v.image.subMode, 0);
            QCOMPARE(lines.count(), 6);  // a dab and an end per click
            QVERIFY(fgPicks.isEmpty() && bgPicks.isEmpty());
        } else {
            // The last mode is entered by the last release, so no click has acted in it and it is
            // left out. For dual colour {1, 2, 0, 1} becomes {1, 2, 0}: one foreground pick and
            // one background pick.
            QCOMPARE(fgPicks.count(), int(modes.mid(0, modes.size() - 1).count(1)));
            QCOMPARE(bgPicks.count(), int(modes.mid(0, modes.size() - 1).count(2)));
            // Entry 1 is the end of the first click, which paints; the event carries the range
            // tool and not the plain brush.
            QCOMPARE(lineAt(lines, 1).tool, static_cast<KvTool>(tool));
        }
    }

    void colourPickSendsThePicturePoint() {
        View v(QSize(400, 300), QSize(400, 300));
        v.image.tool = KvTool::DualColour;
        v.image.subMode = KvImage::kPickBackground;
        SignalLog bgPicks(&v.image, &KvImage::pickBgColorAt);
        SignalLog lines(&v.image, &KvImage::drawAlphaLine);
        v.image.zoom = 0.5;
        v.image.clampOffset();
        // The pick is sent on the press, before any release. At zoom 0.5, 20 and 30 screen pixels
        // into the picture are picture point (40, 60).
        press(&v.image, QPoint(v.image.offsetX + 20, v.image.offsetY + 30));
        QCOMPARE(bgPicks.count(), 1);
        QCOMPARE(bgPicks.at(0).at(0).toPoint(), QPoint(40, 60));
        QVERIFY(lines.isEmpty());
    }

    void brushOutline_data() {
        QTest::addColumn<int>("radius");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("circle");
        QTest::newRow("radius 5 at 0.25: cross only") << 5 << 0.25 << 10 << false;
        QTest::newRow("radius 0 at 1: cross only") << 0 << 1.0 << 10 << false;
        // The rows with a circle fit (2 * radius + 1) * zoom + 4, up to 1024: 21 + 4 = 25 here, 21
        // * 2 + 4 = 46 in the next row and 255 * 4 + 4 = 1024 for the largest brush. Cross-only
        // images are 10 wide.
        QTest::newRow("radius 10 at 1") << 10 << 1.0 << 25 << true;
        QTest::newRow("radius 10 at 2") << 10 << 2.0 << 46 << true;
        // The largest brush (255) at the largest zoom bounds the outline,
        // whatever radius a damaged setting hands in.
        QTest::newRow("largest brush at 4") << 127 << 4.0 << 1024 << true;
        QTest::newRow("radius 20000 at 1") << 20000 << 1.0 << 1024 << true;
        // Twice this radius no longer fits an int, so the size must be limited without ever
        // doubling it as an int.
        QTest::newRow("largest int at 4") << std::numeric_limits<int>::max() << 4.0 << 1024 << true;
        QTest::newRow("smallest int at 1: cross only") << std::numeric_limits<int>::min() << 1.0 << 10 << false;
        QTest::newRow("negative radius at 4: cross only") << -3 << 4.0 << 10 << false;
    }
    void brushOutline() {
        QFETCH(int, radius);
        QFETCH(double, zoom);
        QFETCH(int, side);
        QFETCH(bool, circle);
        const QImage outline = KvImage::brushOutline(radius, zoom, Qt::red).toImage();
        QCOMPARE(outline.size(), QSize(side, side));
        // Away from the cross only the circle paints.
        const int c = side / 2 + 1;
        int offCross = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (qAbs(x - c) > 2 && qAbs(y - c) > 2 && qAlpha(outline.pixel(x, y)) > 0) ++offCross;
        QCOMPARE(offCross > 0, circle);
    }
    // Every tool's cursor image is compiled in at the size its hot spot
    // assumes.
    void cursorImages_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("side");
        for (const char* colour : {"red", "green", "blue"})
            QTest::newRow(colour) << QString(":/resources/fillcursor_%1.png").arg(colour) << 20;
        QTest::newRow("fg picker") << ":/resources/fgcolor_picker.png" << 24;
        QTest::newRow("bg picker") << ":/resources/bgcolor_picker.png" << 24;
        QTest::newRow("quick keep") << ":/resources/quickbrush_green.png" << 24;
        QTest::newRow("quick cut") << ":/resources/quickbrush_red.png" << 24;
    }
    void cursorImages() {
        QFETCH(QString, path);
        QFETCH(int, side);
        // A path that is not in the resources gives a null pixmap of size 0 x 0, so a missing
        // image fails the size check as well.
        const QPixmap pixmap(path);
        QCOMPARE(pixmap.size(), QSize(side, side));
    }

    void cursorsFollowTheTool() {
        View v(QSize(400, 300), QSize(400, 300));
        v.image.tool = KvTool::Fill;
        v.image.updateCursor(KvTool::Fill);
        QCOMPARE(v.image.cursor().hotSpot(), QPoint(9, 19));
        QCOMPARE(v.image.cursor().pixmap().size(), QSize(20, 20));
        // The argument decides the cursor, not the tool field, which is still Fill here.
        v.image.updateCursor(KvTool::Hand);
        QCOMPARE(v.image.cursor().shape(), Qt::OpenHandCursor);
        v.image.tool = KvTool::DualColour;
        // Set before updateCursor, which for this tool chooses the cursor by sub-mode.
        v.image.subMode = KvImage::kPickForeground;
        v.image.updateCursor(KvTool::DualColour);
        QCOMPARE(v.image.cursor().hotSpot(), QPoint(2, 19));
        // Changes the cursor by itself, with no updateCursor call. The hot spot moves from (2, 19)
        // to (2, 20), which tells the two cursors apart.
        v.image.setQuickBrushValue(0);
        QCOMPARE(v.image.cursor().hotSpot(), QPoint(2, 20));
        v.image.tool = KvTool::Brush;
        v.image.setBrushRadius(20);
        // setBrushRadius also renews the cursor by itself: 2 * 20 + 1 + 4 = 45 at zoom 1.
        QCOMPARE(v.image.cursor().pixmap().size(), QSize(45, 45));
    }
};

// The moc include below must stay, because the Q_OBJECT class is defined in a .cpp file; without
// it the class would have no meta-object code and the program would not link.
KV_QT_TEST(KvImageTest);
#include "kv_image_test.moc"
