// The zoomable, pannable paint view: shows the display image at a zoom and an
// offset, draws the selection, shows a cursor for the active tool and turns
// left-button gestures into picture-coordinate signals. It edits nothing.
#pragma once
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>

#include "model/kv_marking.h"

class QMouseEvent;

class KvImage : public QFrame {
    Q_OBJECT
public:
    // Sub-modes of the colour brushes.
    static constexpr int kPaint = 0;
    static constexpr int kPickForeground = 1;
    static constexpr int kPickBackground = 2;
    static constexpr double kMaxZoom = 4.0;

    KvImage(QImage* displayImage, QWidget* parent = nullptr);

    double fitZoom() const;
    void setZoom(double z);
    QRect visibleImageRect() const;
    void clampOffset();
    void updateCursor(KvTool tool);
    void setBrushRadius(int radius);
    void setQuickBrush(bool on);
    void setQuickBrushValue(int value);
    void setQuickBrushCursor();

    // While the window lets go of the display image (during a compute) the
    // view shows what it showed last, from a copy of its own size, and keeps
    // the picture's size for its zoom and offsets.
    void holdShownPicture();
    void dropHeldPicture();
    bool holdsShownPicture() const { return holding_; }

    // The display image holds the picture reduced by scale (each pixel the
    // mean of a scale x scale block); zoom, offsets and every signal stay in
    // the picture's coordinates.
    void setDisplayScale(int scale, const QSize& picture);
    int displayScale() const { return displayScale_; }
    QSize pictureSize() const;

    QPoint widgetToPicture(const QPoint& p) const;
    QPoint pictureToWidget(const QPoint& p) const;
    QRect pictureToWidget(const QRect& r) const;
    // The brush outline pixmap for a radius at a zoom: a cross, and a circle
    // once the scaled diameter is above the cross.
    static QPixmap brushOutline(int radius, double zoom, const QColor& colour);

    // The main window and ImageView write these directly.
    KvTool tool = KvTool::Brush;
    int subMode = kPaint;
    int brushRadius = 0;
    int brushValue = 0;
    int autoCompute = 0;
    bool sticky = false;
    bool quickBrush = false;
    int quickRadius = 1;
    int quickValue = 1;
    QPoint lastWidgetPos;
    QPoint lastImagePos;
    double zoom = 1.0;
    int offsetX = 0;
    int offsetY = 0;
    QImage* displayImage;
    // QRect() has the corners (0, 0) and (-1, -1): no selection.
    QRect selection;
    int viewIndex = 0;

signals:
    void drawAlphaLine(const KvStrokeEvent& stroke);
    void drawAlphaFlood(const QPoint& seed, int value);
    void setRoi(const QRect& rect);
    void pickFgColorAt(const QPoint& p);
    void pickBgColorAt(const QPoint& p);
    void viewRectChanged(const QRect& rect, int index);
    void brushModeChanged(int subMode, int value);
    void panStarted();
    void panCompleted();

public slots:
    void updateView(const QRect& rect);
    void updateOrigPositionWithOffset(const QPoint& offset);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect pictureRect() const;
    void setSelection(const QRect& widgetRect);
    void clearSelection();
    void dab(const QPoint& p, bool joinLast);
    void stroke(KvStrokeStep step, const QPoint& from, const QPoint& to, int radius, int value, KvTool tool);
    void finishColourBrush(const QPoint& p, KvStrokeStep end);
    void setSubMode(int mode);
    void panBy(const QPoint& widgetDelta);
    void emitViewRect();
    void paintSelection(QPainter& painter);

    int displayScale_ = 1;
    QSize givenPictureSize_;  // once set with the scale; else the image's size
    bool holding_ = false;
    QImage held_;  // empty when the view had no size to copy
    QSize heldPictureSize_;
};
