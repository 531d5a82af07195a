// The two colour brushes: the stroke box and stroke mask they share and the
// foreground estimate of the dual-colour brush.
#pragma once
#include <cstdint>

#include <opencv2/core.hpp>

namespace kvtools {

// Inclusive box of a stroke segment grown by its radius, clamped to the
// plane. Never empty for a non-empty plane: a segment wholly outside leaves
// one column or row at the nearest edge.
struct StrokeBox {
    int left, top, right, bottom;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

StrokeBox strokeBox(int x1, int y1, int x2, int y2, int radius, int width, int height);

// The radius actually drawn: once it reaches width + height, a stroke that
// touches the plane already covers all of it; the line library also caps
// the thickness.
int usefulRadius(int radius, int width, int height);

// A box-sized plane of `background` with the segment drawn on it in `ink`,
// thickness 2 * radius + 1, 8-connected, end points relative to the box.
cv::Mat strokeMask(const StrokeBox& box, int x1, int y1, int x2, int y2, int radius, uint8_t background, uint8_t ink);

// How far a colour lies from bg towards fg (all R, G, B bytes), as 0..255:
// t = ((P - bg) . (fg - bg)) / |fg - bg|^2 on colours scaled to 0..1,
// clamped to 0..1; 255 when fg equals bg. Rounded to nearest, halves to even.
uint8_t foregroundEstimate(const uint8_t* pixelRGB, const uint8_t* fgRGB, const uint8_t* bgRGB);

}  // namespace kvtools
