// The navigator: thumbnail sizes, the rectangles it follows and the pan
// steps its drags send.
#include <QLabel>
#include <QTest>

#include "editor/support/qt_test_registry.h"
#include "editor/support/signal_log.h"
#include "mouse.h"
#include "views/image_view.h"
#include "views/kv_image.h"
#include "views/nav_view.h"

// Most tests build a NavView on a local image and send mouse events straight to it; the last one
// covers how one ImageView takes over the state of another.
class NavViewTest : public QObject {
    Q_OBJECT
private slots:
    // The scale is the smaller of 200 / width and 150 / height: 1000 x 2000 gives min(0.2, 0.075)
    // = 0.075. The side that sets the scale fills its limit exactly, and the other comes out one
    // pixel longer, 75 + 1 = 76 here. Small pictures are enlarged, as 100 x 75 shows.
    void thumbnailSizes_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("thumbnail");
        QTest::newRow("4000 x 3000") << QSize(4000, 3000) << 0.05 << QSize(200, 151);
        QTest::newRow("1000 x 2000") << QSize(1000, 2000) << 0.075 << QSize(76, 150);
        QTest::newRow("100 x 75") << QSize(100, 75) << 2.0 << QSize(200, 151);
        QTest::newRow("wide 1000 x 100") << QSize(1000, 100) << 0.2 << QSize(200, 21);
    }
    void thumbnailSizes() {
        QFETCH(QSize, picture);
        QFETCH(double, scale);
        QFETCH(QSize, thumbnail);
        QImage image(picture, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        NavView nav(&image);
        QCOMPARE(nav.scale, scale);
        QCOMPARE(nav.thumbnail->size(), thumbnail);
        // Before any rectangle is sent, the view covers the whole thumbnail. A QRect built from
        // two points includes the second one, hence the - 1.
        QCOMPARE(nav.viewRect, QRect(QPoint(0, 0), QPoint(thumbnail.width() - 1, thumbnail.height() - 1)));
        QCOMPARE(nav.label->objectName(), QString("navViewLabel"));
        // The widget keeps this size for every picture, whatever the shape of the thumbnail.
        QCOMPARE(nav.size(), QSize(202, 152));
    }

    void rectanglesScaleAndTruncate() {
        QImage image(4000, 3000, QImage::Format_ARGB32);
        image.fill(Qt::white);
        NavView nav(&image);
        QRect visible(QPoint(1010, 590), QPoint(2999, 1999));
        nav.displayImageRect(visible, 3);
        // Both corners are multiplied by 0.05 and cut, not rounded: 1010 gives 50.5 and then 50,
        // 2999 gives 149.95 and then 149.
        QCOMPARE(nav.viewRect, QRect(QPoint(50, 29), QPoint(149, 99)));
        QRect selection(QPoint(39, 20), QPoint(400, 399));
        nav.setRoi(selection);
        // The selection follows the same rule: 39 gives 1.95 and then 1, while 400 gives exactly
        // 20.
        QCOMPARE(nav.selectionRect, QRect(QPoint(1, 1), QPoint(20, 19)));
        // The drawn copy shows the red view rectangle.
        const QImage shown = nav.label->pixmap().toImage();
        // Column 51 lies at the left edge of the view rectangle, which starts at 50, and row 60
        // lies between its top 29 and bottom 99, far from the selection.
        QCOMPARE(QColor(shown.pixel(51, 60)), QColor(Qt::red));
    }

    // Picture 4000 x 3000: one thumbnail pixel is 20 picture pixels.
    void dragSteps_data() {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<QPoint>("step");
        QTest::newRow("right and down: negative step") << QPoint(3, 2) << QPoint(-60, -40);
        QTest::newRow("left and up") << QPoint(-1, -4) << QPoint(20, 80);
    }
    void dragSteps() {
        QFETCH(QPoint, move);
        QFETCH(QPoint, step);
        // The pixels are left unset, since the steps depend only on the picture's size.
        QImage image(4000, 3000, QImage::Format_ARGB32);
        NavView nav(&image);
        SignalLog steps(&nav, &NavView::moveOrig);
        const QPoint start(100, 75);
        press(&nav, start);
        drag(&nav, start + move);
        // Each step is measured from the previous position, not from the press. Measured from the
        // press, the second step of the first row would be (-120, -80).
        drag(&nav, start + move + move);
        release(&nav, start + move + move);
        QCOMPARE(steps.count(), 2);
        QCOMPARE(steps.at(0).at(0).toPoint(), step);
        QCOMPARE(steps.at(1).at(0).toPoint(), step);
        QCOMPARE(nav.dragging, 0);
    }

    void clickOrForeignDragSendsNothing() {
        QImage image(400, 300, QImage::Format_ARGB32);
        NavView nav(&image);
        SignalLog steps(&nav, &NavView::moveOrig);
        // The release must end the drag; otherwise the move below would still count as part of it.
        click(&nav, QPoint(10, 10));
        // A drag whose press went elsewhere.
        drag(&nav, QPoint(40, 40));
        // The move arrives with the left button held, so a held button alone does not start a
        // drag; the widget must have seen the press.
        QVERIFY(steps.isEmpty());
    }

    // 100 x 75 gives scale 2: a one-pixel drag is a zero step, and lastPos
    // still moves.
    void smallPictureZeroStep() {
        QImage image(100, 75, QImage::Format_ARGB32);
        NavView nav(&image);
        SignalLog steps(&nav, &NavView::moveOrig);
        press(&nav, QPoint(50, 50));
        drag(&nav, QPoint(51, 50));
        // 1 / 2 = 0.5 is cut to 0, yet the signal is still sent, so listeners must accept a zero
        // step.
        QCOMPARE(steps.count(), 1);
        QCOMPARE(steps.at(0).at(0).toPoint(), QPoint(0, 0));
        QCOMPARE(nav.lastPos, QPoint(51, 50));
    }

    void imageViewCopiesTheViewState() {
        QImage image(800, 600, QImage::Format_ARGB32);
        ImageView first(&image), second(&image);
        QCOMPARE(first.paintView->objectName(), QString("previewImage_p"));
        QCOMPARE(first.minimumSize(), QSize(300, 240));
        KvImage* source = first.paintView;
        source->zoom = 2.0;
        source->offsetX = -30;
        source->offsetY = -40;
        source->tool = KvTool::ForegroundRange;
        source->brushValue = 1;
        source->setBrushRadius(9);
        source->selection = QRect(5, 6, 70, 80);
        source->autoCompute = 1;
        source->sticky = true;
        // This is the one setting made here that the copy must not take over.
        source->setQuickBrush(true);
        // The second argument becomes the copy's own viewIndex; it is not read from the source.
        second.copyViewState(source, 2);
        KvImage* copy = second.paintView;
        QCOMPARE(copy->zoom, 2.0);
        QCOMPARE(QPoint(copy->offsetX, copy->offsetY), QPoint(-30, -40));
        QCOMPARE(copy->tool, KvTool::ForegroundRange);
        QCOMPARE(copy->brushValue, 1);
        QCOMPARE(copy->brushRadius, 9);
        QCOMPARE(copy->selection, QRect(5, 6, 70, 80));
        QCOMPARE(copy->autoCompute, 1);
        QVERIFY(copy->sticky);
        QVERIFY(!copy->quickBrush);
        QCOMPARE(copy->viewIndex, 2);
    }
};

KV_QT_TEST(NavViewTest);
#include "nav_view_test.moc"
