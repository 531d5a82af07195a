#include "ui/first_window_size.h"

#include <algorithm>

namespace {
// Share of the free screen the window takes on its first start: large enough
// to work in, small enough to show it is a window of its own.
const double kFirstScreenShare = 0.9;
}  // namespace

QRect firstWindowGeometry(const QRect& available, const QSize& minimum) {
    const QSize wanted(static_cast<int>(available.width() * kFirstScreenShare),
                       static_cast<int>(available.height() * kFirstScreenShare));
    const QSize size = wanted.expandedTo(minimum);
    QRect geometry(QPoint(0, 0), size);
    geometry.moveCenter(available.center());
    geometry.moveTopLeft(
        QPoint(std::max(geometry.left(), available.left()), std::max(geometry.top(), available.top())));
    return geometry;
}
