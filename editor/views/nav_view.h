// The navigator: a thumbnail of the whole picture with the selection (white)
// and the part the main view shows (red); dragging in it pans the main view.
#pragma once
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QSize>

class QImage;
class QLabel;
class QPixmap;

class NavView : public QFrame {
    Q_OBJECT
public:
    NavView(QImage* picture, QWidget* parent = nullptr);
    ~NavView() override;

    double scale = 1.0;
    QSize pictureSize;
    QRect viewRect;
    QRect selectionRect;  // QRect(): none
    QPoint lastPos;
    int dragging = 0;
    QLabel* label = nullptr;
    QPixmap* thumbnail = nullptr;

signals:
    void moveOrig(const QPoint& step);

public slots:
    void displayImageRect(const QRect& rect, int index);
    void setRoi(const QRect& rect);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildThumbnail(const QImage& picture);
    void setUpWidget();
    QRect scaled(const QRect& r) const;
    void redraw();
};
