/*
 * Two single-shot timers drive one render step: settle_ delays the first band and is restarted by
 * each schedule, nextBand_ fires on the next event loop turn for the following ones. rest_ shrinks
 * from the top and, once empty, ends the chain.
 */
#include "model/banded_refresh.h"

#include <algorithm>

BandedRefresh::BandedRefresh(std::function<void(const QRect& band)> renderBand, QObject* parent)
    : QObject(parent), renderBand_(std::move(renderBand)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    nextBand_.setSingleShot(true);
    nextBand_.setInterval(0);
    connect(&settle_, &QTimer::timeout, this, &BandedRefresh::renderNextBand);
    connect(&nextBand_, &QTimer::timeout, this, &BandedRefresh::renderNextBand);
}

int BandedRefresh::bandRows(int width, int rowStep) {
    const qint64 step = std::max(1, rowStep);
    // Integer division rounds down to whole steps: width 1000 and step 16 give 1048, then 65
    // steps, so 1040 rows. A very wide row gives 0, raised to one step.
    return int(std::max<qint64>(step, kBandPixels / std::max(1, width) / step * step));
}

void BandedRefresh::schedule(const QRect& rect, int rowStep) {
    nextBand_.stop();
    rowStep_ = std::max(1, rowStep);
    whole_ = rest_ = rect.normalized();
    if (rest_.isEmpty()) {
        settle_.stop();
        return;
    }
    settle_.start();
}

void BandedRefresh::cancel() {
    settle_.stop();
    nextBand_.stop();
    rest_ = QRect();
}

void BandedRefresh::renderNextBand() {
    if (rest_.isEmpty()) return;
    const int rows = std::min(bandRows(rest_.width(), rowStep_), rest_.height());
    const QRect band(rest_.left(), rest_.top(), rest_.width(), rows);
    // The rest is moved on first: the band's own render must not read it as
    // still to do, and a cancel or schedule inside renderBand holds.
    rest_.setTop(rest_.top() + rows);
    if (rest_.isEmpty()) rest_ = QRect();
    renderBand_(band);
    // If renderBand_ called schedule, settle_ is running and must start the new first band.
    if (!rest_.isEmpty() && !settle_.isActive()) nextBand_.start();
}
