/*
 * Paints a byte value into an 8-bit plane as spans, discs and lines of discs. The functions build
 * on each other: a line stamps discs, a disc is a stack of spans, and the span does the clipping,
 * so larger shapes may run past the edges. A disc of radius 0 skips the span and tests its single
 * pixel itself. No state is kept between calls.
 */
#include "legacy/painting/disc_painting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace kvlegacy {
namespace {

// Below one half: a disc is exactly 2r + 1 wide in its middle row and a
// little thinner than a true circle at the rim.
constexpr double kDiscRounding = 0.49;
// A minor coordinate exactly between two pixels goes to the lower one.
constexpr double kLineRounding = 0.49999;

bool inside(int x, int y, int width, int height) { return x >= 0 && x < width && y >= 0 && y < height; }

void stamp(uint8_t* data, int step, int width, int height, int x, int y, int radius, unsigned value) {
    if (radius >= 0) fillDisc8u(data, step, width, height, x, y, radius, value);
}

}  // namespace

int fillSpan8u(uint8_t* data, int step, int width, int height, int x0, int x1, int y, unsigned value) {
    if (y < 0 || y >= height) return 0;
    // The ends may come in either order. With width 10, x0 = 12 and x1 = -3 give columns 0 to 9; a
    // span wholly outside ends with hi below lo.
    const int lo = std::max(std::min(x0, x1), 0), hi = std::min(std::max(x0, x1), width - 1);
    if (hi < lo) return 0;
    std::memset(data + ptrdiff_t(y) * step + lo, int(value & 0xFFu), size_t(hi - lo + 1));
    return 1;
}

int fillDisc8u(uint8_t* data, int step, int width, int height, int cx, int cy, int radius, unsigned value) {
    if (radius < 0) return 0;
    if (radius == 0) {
        if (!inside(cx, cy, width, height)) return 0;
        data[ptrdiff_t(cy) * step + cx] = uint8_t(value);
        return 1;
    }
    for (int dy = -radius; dy <= radius; ++dy) {
        // For radius 2 the half-widths from top to bottom are 0, 2, 2, 2, 0, since sqrt(3) + 0.49
        // is 2.22. The products are formed in double, so a large radius does not overflow int.
        const int half = int(std::sqrt(double(radius) * radius - double(dy) * dy) + kDiscRounding);
        fillSpan8u(data, step, width, height, cx - half, cx + half, cy + dy, value);
    }
    return 1;
}

int drawDiscLine8u(uint8_t* data, int step, int width, int height, int x0, int y0, int x1, int y1, int radius,
                   unsigned value) {
    stamp(data, step, width, height, x0, y0, radius, value);
    const int dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const int majorFrom = xMajor ? x0 : y0, majorTo = xMajor ? x1 : y1;
    // This must come before the slope, whose divisor would be 0 here.
    if (majorFrom == majorTo) return 1;  // a single point
    const float slope = xMajor ? float(dy) / float(dx) : float(dx) / float(dy);
    const float offset = xMajor ? float(y0) - float(x0) * slope : float(x0) - float(y0) * slope;
    const int dir = majorTo > majorFrom ? 1 : -1;
    for (int major = majorFrom; major != majorTo;) {
        major += dir;
        // Stepping the longer axis by one leaves no gaps. From (0, 0) to (4, 2) the slope is 0.5,
        // and x = 1, 2, 3, 4 give y = 0, 1, 1, 2.
        const int minor = int(double(float(major) * slope + offset) + kLineRounding);
        stamp(data, step, width, height, xMajor ? major : minor, xMajor ? minor : major, radius, value);
    }
    return 1;
}

}  // namespace kvlegacy
