// Where the main window first opens when no earlier geometry is stored: most
// of the screen's free area, centred, so that it looks right whether or not
// a window manager maximises it afterwards.
#pragma once
#include <QRect>
#include <QSize>

// `available` is the screen's area free of panels and docks; `minimum` the
// smallest size the window's layout allows. The result is never smaller
// than `minimum` and never starts above or left of `available`.
QRect firstWindowGeometry(const QRect& available, const QSize& minimum);
