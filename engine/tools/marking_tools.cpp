#include "tools/marking_tools.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "core/img.h"
#include "kv_tools.h"
#include "platform/primitives/flood_fill_8u.h"
#include "tools/clipped_line.h"
#include "tools/team_rows.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

// Fill labels: one class for CUT, one for KEEP, one for everything else, so a
// fill with difference 0 groups a whole class at once.
constexpr uint8_t kLabelCut = 0;
constexpr uint8_t kLabelKeep = 1;
constexpr uint8_t kLabelOther = 2;
// A COMPUTE fill writes 127, never 2, so the new label differs from the one
// it replaces.
constexpr uint8_t kLabelComputeFill = 127;

// The box around the pixels to be computed is widened by this much a side
// and must be at least this tall twice over.
constexpr int kBoxMargin = 12;
constexpr int kMinBoxHeight = 24;
// Mark values are compared with 16-bit samples after this scaling.
constexpr int64_t k16BitScale = 128;

void buildLabels(const uint8_t* mask, int step, GIMG<uchar>& labels) {
    const int width = labels.width;
#pragma omp parallel for schedule(static) if (worthTeam(labels.width, labels.height))
    for (int y = 0; y < labels.height; ++y) {
        const uint8_t* m = mask + ptrdiff_t(y) * step;
        uint8_t* l = labels.row(y);
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            const uint8_t cut = m[x] == kMaskCut ? kLabelOther - kLabelCut : 0;
            const uint8_t keep = m[x] == kMaskKeep ? kLabelOther - kLabelKeep : 0;
            l[x] = uint8_t(kLabelOther - cut - keep);
        }
    }
}

// Where label == from inside the rectangle, the mask takes value.
void writeLabelled(uint8_t* mask, int step, const GIMG<uchar>& labels, const kvp::FilledRect& r, uint8_t from,
                   uint8_t value) {
#pragma omp parallel for schedule(static) if (worthTeam(r.width, r.height))
    for (int y = r.y; y < r.y + r.height; ++y) {
        uint8_t* m = mask + ptrdiff_t(y) * step;
        const uint8_t* l = labels.row(y);
#pragma omp simd
        for (int x = r.x; x < r.x + r.width; ++x) m[x] = l[x] == from ? value : m[x];
    }
}

// Negative origin or size become 0; a rectangle running past the plane takes
// the plane's whole extent in that direction.
void clampRect(kvp::FilledRect& r, int width, int height) {
    if (r.x < 0) r.x = 0;
    if (r.width < 0) r.width = 0;
    if (r.y < 0) r.y = 0;
    if (r.height < 0) r.height = 0;
    if (int64_t(r.x) + r.width > width) r = {0, r.y, width, r.height};
    if (int64_t(r.y) + r.height > height) r = {r.x, 0, r.width, height};
}

template <typename T>
struct PixelClass {
    int64_t first, second;  // thresholds in the plane's own scale (value x 128 leaves int)
    bool sixteen;
    bool fixed(T v) const { return sixteen ? (v >= first || v <= second) : (v == first || v == second); }
    bool isFirst(T v) const { return sixteen ? v >= first : v == first; }
    bool isSecond(T v) const { return sixteen ? v <= second : v == second; }
};

template <typename T>
const T* rowOf(const void* plane, int step, int y) {
    return reinterpret_cast<const T*>(static_cast<const uint8_t*>(plane) + ptrdiff_t(y) * step);
}

template <typename T>
bool rowHasWork(const void* plane, int step, int y, int x0, int x1, const PixelClass<T>& c) {
    const T* r = rowOf<T>(plane, step, y);
    for (int x = x0; x < x1; ++x)
        if (!c.fixed(r[x])) return true;
    return false;
}

template <typename T>
bool columnHasWork(const void* plane, int step, int x, int y0, int y1, const PixelClass<T>& c) {
    for (int y = y0; y <= y1; ++y)
        if (!c.fixed(rowOf<T>(plane, step, y)[x])) return true;
    return false;
}

template <typename T>
MaskBox findBox(const void* plane, int step, int width, int height, const PixelClass<T>& c, bool wantCounts) {
    MaskBox box;
    // Scans work inwards and stop at the first row or column with work.
    int first = 0;
    while (first < height && !rowHasWork(plane, step, first, 0, width, c)) ++first;
    if (first == height) return box;
    int last = height - 1;
    while (last > first && !rowHasWork(plane, step, last, 0, width, c)) --last;
    const int top = std::max(0, first - kBoxMargin);
    const int bottom = std::min(height - 1, last + kBoxMargin);
    if (bottom - top + 1 < kMinBoxHeight) return box;

    int left = 0;
    while (left < width && !columnHasWork(plane, step, left, top, bottom, c)) ++left;
    int right = width - 1;
    while (right > left && !columnHasWork(plane, step, right, top, bottom, c)) --right;
    left = std::max(0, left - kBoxMargin);
    right = std::min(width - 1, right + kBoxMargin);

    box.left = left;
    box.width = right - left + 1;
    box.top = top;
    box.height = bottom - top + 1;
    if (wantCounts) {
        int n1 = 0, n2 = 0;
#pragma omp parallel for schedule(static) reduction(+ : n1, n2) if (worthTeam(right - left + 1, bottom - top + 1))
        for (int y = top; y <= bottom; ++y) {
            const T* r = rowOf<T>(plane, step, y);
            for (int x = left; x <= right; ++x) {
                n1 += c.isFirst(r[x]) ? 1 : 0;
                n2 += c.isSecond(r[x]) ? 1 : 0;
            }
        }
        box.count1 = n1;
        box.count2 = n2;
    }
    return box;
}

}  // namespace

uint8_t paintedValue(char mode, uint8_t value) {
    switch (mode) {
    case KV_MARK_CUT: return kMaskCut;
    case KV_MARK_KEEP: return kMaskKeep;
    case KV_MARK_COMPUTE: return kMaskCompute;
    case KV_MARK_VALUE: return uint8_t((value & 0xFE) | 1);
    default: return 0;
    }
}

void drawSegment(uint8_t* mask, int step, int width, int height, int x1, int y1, int x2, int y2, unsigned radius,
                 uint8_t paint) {
    if (width <= 0 || height <= 0) return;
    // Brushes stop at radius 127 (thickness 255); a larger radius is held
    // there instead of reaching the line primitive.
    radius = std::min(radius, kMaxBrushRadius);
    cv::Mat plane(height, width, CV_8UC1, mask, size_t(step));
    drawClippedLine(plane, x1, y1, x2, y2, int(radius), paint);
}

int floodFillMarks(uint8_t* mask, int step, int width, int height, int seedX, int seedY, char mode, int rect[4]) {
    if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height) return -3;
    const uint8_t seedValue = mask[ptrdiff_t(seedY) * step + seedX];
    if ((mode == KV_MARK_CUT && seedValue == kMaskCut) || (mode == KV_MARK_KEEP && seedValue == kMaskKeep) ||
        (mode == KV_MARK_COMPUTE && seedValue == kMaskCompute))
        return 1;

    GIMG<uchar> labels(width, height);
    buildLabels(mask, step, labels);
    const uint8_t newLabel = mode == KV_MARK_COMPUTE ? kLabelComputeFill : uint8_t(mode);
    kvp::FilledRect r{};
    const kvp::Status s =
        kvp::floodFillRange8Con8u(labels.data, labels.step, {width, height}, seedX, seedY, 0, 0, newLabel, &r);
    labels.status = s;
    if (s == kvp::kErrMemAlloc) return -1;
    if (s != kvp::kOk) throw "flood fill failed";
    clampRect(r, width, height);

    switch (mode) {
    case KV_MARK_KEEP: writeLabelled(mask, step, labels, r, kLabelKeep, kMaskKeep); break;
    case KV_MARK_CUT: writeLabelled(mask, step, labels, r, kLabelCut, kMaskCut); break;
    case KV_MARK_COMPUTE:
        // Only the filled pixels carry the new label; everything else is
        // already what it was, so the whole plane needs no rewrite.
        writeLabelled(mask, step, labels, {0, 0, width, height}, kLabelComputeFill, kMaskCompute);
        r = {0, 0, width, height};
        break;
    default: break;
    }
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.width;
    rect[3] = r.height;
    return 1;
}

MaskBox maskBox(bool is16Bit, const void* plane, int step, int width, int height, int value1, int value2,
                bool wantCounts) {
    if (width <= 0 || height <= 0) return {};
    if (is16Bit) {
        const PixelClass<uint16_t> c{int64_t(value1) * k16BitScale, int64_t(value2) * k16BitScale, true};
        return findBox<uint16_t>(plane, step, width, height, c, wantCounts);
    }
    const PixelClass<uint8_t> c{value1, value2, false};
    return findBox<uint8_t>(plane, step, width, height, c, wantCounts);
}

}  // namespace kvtools

using namespace kvtools;

KV_API int kvDrawLine8u(unsigned char* mask, int step, int width, int height, int x1, int y1, int x2, int y2,
                        unsigned int radius, char mode, unsigned char value) {
    return runGuarded("kvDrawLine8u", [&] {
        // Painting 0 would look like computed alpha, a value no brush makes.
        if (mode < KV_MARK_CUT || mode > KV_MARK_VALUE) throw BadArgument{"brush mode outside the four marks"};
        if (width <= 0 || height <= 0) return 1;
        if (step == 0) step = width;
        requirePlane(mask, step, width, 1);
        drawSegment(mask, step, width, height, x1, y1, x2, y2, radius, paintedValue(mode, value));
        return 1;
    });
}

KV_API int kvFloodFillAlpha(unsigned char* mask, int step, int width, int height, int seedX, int seedY, unsigned char,
                            unsigned char, char mode, int, int* rect) {
    int ignored[4];
    int* out = rect ? rect : ignored;
    out[0] = out[1] = out[2] = out[3] = 0;
    return runGuarded("kvFloodFillAlpha", [&] {
        if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height) return -3;
        if (step == 0) step = width;
        requirePlane(mask, step, width, 1);
        return floodFillMarks(mask, step, width, height, seedX, seedY, mode, out);
    });
}

KV_API int kvMaskBBox(int is16Bit, const void* plane, int step, int width, int height, int* left, int* boxWidth,
                      int* top, int* boxHeight, int* count1, int* count2, int, int value1, int value2) {
    return runGuarded("kvMaskBBox", [&] {
        MaskBox box;
        if (width > 0 && height > 0) {
            requirePlane(plane, step, width, is16Bit ? 2 : 1);
            // 16-bit samples are read in place: every row must start on one.
            if (is16Bit && (step % 2 != 0 || reinterpret_cast<uintptr_t>(plane) % 2 != 0))
                throw BadArgument{"16-bit plane with an odd address or row step"};
            box = maskBox(is16Bit != 0, plane, step, width, height, value1, value2, count1 && count2);
        }
        if (left) *left = box.left;
        if (boxWidth) *boxWidth = box.width;
        if (top) *top = box.top;
        if (boxHeight) *boxHeight = box.height;
        if (count1 && count2) {
            *count1 = box.count1;
            *count2 = box.count2;
        } else if (box.height == 0) {
            if (count1) *count1 = -1;
            if (count2) *count2 = -1;
        }
        return 1;
    });
}
