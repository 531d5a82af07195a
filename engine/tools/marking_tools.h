// Brush segments, flood fill and the box around the pixels still to be
// computed, on a plane of mask bytes. These raise failures; the exports in
// marking_tools.cpp turn them into result codes.
#pragma once
#include <cstdint>

namespace kvtools {

constexpr uint8_t kMaskCut = 1;
constexpr uint8_t kMaskKeep = 255;
constexpr uint8_t kMaskCompute = 126;

// The largest brush radius: thickness 2 * 127 + 1 = 255.
constexpr unsigned kMaxBrushRadius = 127;

uint8_t paintedValue(char mode, uint8_t value);

void drawSegment(uint8_t* mask, int step, int width, int height, int x1, int y1, int x2, int y2, unsigned radius,
                 uint8_t paint);

// Result 1, -3 (seed outside) or -1 (fill memory); rect gets x, y, w, h.
int floodFillMarks(uint8_t* mask, int step, int width, int height, int seedX, int seedY, char mode, int rect[4]);

struct MaskBox {
    int left = 0, width = 0, top = 0, height = 0;
    int count1 = -1, count2 = -1;
};

// Counts are taken only when wantCounts.
MaskBox maskBox(bool is16Bit, const void* plane, int step, int width, int height, int value1, int value2,
                bool wantCounts);

}  // namespace kvtools
