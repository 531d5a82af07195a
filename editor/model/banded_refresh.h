// A rectangle rendered again later, in bands of rows: once the changes that
// call for it have settled, one band per turn of the event loop, so that a
// large picture never holds input up for a whole render.
#pragma once
#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>

class BandedRefresh : public QObject {
    Q_OBJECT
public:
    // How long the changes must rest before the first band.
    static constexpr int kSettleMs = 100;
    // Pixels a band holds at most (whole rows, one row at the least).
    static constexpr qint64 kBandPixels = qint64(1) << 20;

    // renderBand renders and shows one band of the rectangle; it may cancel
    // the refresh (a render of the whole rectangle instead).
    explicit BandedRefresh(std::function<void(const QRect& band)> renderBand, QObject* parent = nullptr);

    // The rectangle, from its top row, after kSettleMs without a new
    // schedule; a refresh under way starts over. Bands hold a whole number
    // of rowStep rows (the last one what is left).
    void schedule(const QRect& rect, int rowStep = 1);
    void cancel();
    bool pending() const { return !rest_.isEmpty(); }
    // The rows not rendered yet, of the rectangle last scheduled.
    QRect rest() const { return rest_; }
    QRect whole() const { return whole_; }
    // Rows of a band of rectangles of this width, a whole number of rowStep.
    static int bandRows(int width, int rowStep = 1);

private:
    void renderNextBand();

    std::function<void(const QRect&)> renderBand_;
    QTimer settle_;
    QTimer nextBand_;
    QRect whole_;
    QRect rest_;
    int rowStep_ = 1;
};
