#include "tools/clipped_line.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kvtools {
namespace {

constexpr double kClipMargin = 1 << 14;

struct Segment {
    double x1, y1, x2, y2;
};

// Liang-Barsky: narrows [t0, t1] to the part where p * t <= q holds.
bool narrow(double p, double q, double& t0, double& t1) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
        if (t > t1) return false;
        t0 = std::max(t0, t);
    } else {
        if (t < t0) return false;
        t1 = std::min(t1, t);
    }
    return true;
}

// Clips to [lo, hiX] x [lo, hiY]; false when nothing of the segment is inside.
bool clipSegment(Segment& s, double lo, double hiX, double hiY) {
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    double t0 = 0, t1 = 1;
    if (!narrow(-dx, s.x1 - lo, t0, t1) || !narrow(dx, hiX - s.x1, t0, t1) || !narrow(-dy, s.y1 - lo, t0, t1) ||
        !narrow(dy, hiY - s.y1, t0, t1))
        return false;
    // t0 = 0 and t1 = 1 give back the end points exactly.
    const Segment in = s;
    s = {in.x1 + t0 * dx, in.y1 + t0 * dy, in.x1 + t1 * dx, in.y1 + t1 * dy};
    return true;
}

}  // namespace

void drawClippedLine(cv::Mat& plane, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int radius, uint8_t value) {
    if (plane.empty() || radius < 0) return;
    // Far beyond the brush: a stroke that starts or ends off the plane by
    // less than this (any stroke a person draws) reaches the line primitive
    // unchanged, and the rounding of a clipped end moves the stroke by far
    // less than a pixel where it crosses the plane.
    const double margin = double(radius) + kClipMargin;
    Segment s{double(x1), double(y1), double(x2), double(y2)};
    if (!clipSegment(s, -margin, plane.cols - 1 + margin, plane.rows - 1 + margin)) return;
    const cv::Point a(int(std::lround(s.x1)), int(std::lround(s.y1)));
    const cv::Point b(int(std::lround(s.x2)), int(std::lround(s.y2)));
    cv::line(plane, a, b, cv::Scalar(value), 2 * radius + 1, cv::LINE_8, 0);
}

}  // namespace kvtools
