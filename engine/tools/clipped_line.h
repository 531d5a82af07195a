// Brush segments whose end points may lie anywhere in the int range.
#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

namespace kvtools {

// Draws the segment (x1, y1)-(x2, y2) with thickness 2 * radius + 1 and
// rounded ends, 8-connected, onto `plane`. The segment is first clipped to
// the plane grown by the brush and a wide margin: the line primitive divides
// by zero or paints far from the segment when given end points millions of
// pixels away. A segment that lies wholly near the plane is drawn exactly as
// given.
void drawClippedLine(cv::Mat& plane, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int radius, uint8_t value);

}  // namespace kvtools
