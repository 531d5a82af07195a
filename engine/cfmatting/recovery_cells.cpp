/*
 * Cuts each axis into spans and crosses them into a row-by-row list of rectangles that covers the
 * picture without gaps or overlaps.
 */
#include "cfmatting/recovery_cells.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr int kGridStep = 100;
constexpr int kGridSidesPerStep = 1200;
constexpr int kGridMaxCell = 600;
}  // namespace

std::vector<CellSpan> cellSpans(int length, int cell) {
    std::vector<CellSpan> spans;
    if (length <= 0 || cell <= 0) return spans;
    // With cell 100 the limit is 125: length 220 gives 100 and 120, length 240 gives 100, 100 and
    // 40. The 64-bit type keeps start + joinBelow from overflowing.
    const int64_t joinBelow = int64_t(cell) + cell / 4;
    for (int64_t start = 0; start < length;) {
        const int64_t size = length < start + joinBelow ? length - start : cell;
        spans.push_back({int(start), int(size)});
        start += size;
    }
    return spans;
}

std::vector<cv::Rect> cellGrid(int cols, int rows, int cell) {
    const std::vector<CellSpan> ys = cellSpans(rows, cell);
    const std::vector<CellSpan> xs = cellSpans(cols, cell);
    std::vector<cv::Rect> cells;
    cells.reserve(ys.size() * xs.size());
    for (const CellSpan& y : ys)
        for (const CellSpan& x : xs) cells.emplace_back(x.start, y.start, x.size, y.size);
    return cells;
}

int gridCellSize(int longerSide) {
    // A longer side of 2500 gives 100 x (2 + 1) = 300; from 6000 on the cap holds.
    return std::min(kGridStep * (std::max(longerSide, 0) / kGridSidesPerStep + 1), kGridMaxCell);
}

float gridCellWeight(int cellCount) { return cellCount > 0 ? 1.0f / float(cellCount) : 0.0f; }
