// Rounding of the views' coordinate mappings: to the nearest integer with
// halves going up, also for negative values (Qt 6's qRound sends -2.5 to -3,
// which would shift a picture in the widget's margin by one pixel).
#pragma once
#include <cmath>

inline int roundHalfUp(double d) {
    if (d >= 0) return int(d + 0.5);
    const double below = std::trunc(d - 1);
    return int(std::trunc(d - below + 0.5) + below);
}
