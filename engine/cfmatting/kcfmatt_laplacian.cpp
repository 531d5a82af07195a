// The window pass of the closed-form matting Laplacian: 45 upper-triangle
// affinities per active 3x3 window, in double precision, stored as floats.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "cfmatting/window_affinity.h"
#include "core/progress_stack.h"
#include "platform/os/huge_pages.h"

namespace {

constexpr int kLowerPerWindow = 36;  // pairs i > j of a window
// Slot of the pair (i, i) among a window's 45 entries.
constexpr int kUpperRowStart[kWindowPixels] = {0, 9, 17, 24, 30, 35, 39, 42, 44};
// Below this many window pixels a parallel region costs more than it saves.
constexpr int64_t kParallelPixels = 1 << 12;

// Count of active windows (mask 0 at an interior pixel) in the rows above
// each row; the last element holds them all.
std::vector<int64_t> activeWindowsBeforeRows(IMG<uchar, 1>& mask) {
    const int w = mask.roiWidth, h = mask.roiHeight;
    std::vector<int64_t> before(size_t(h) + 1, 0);
    for (int y = 1; y <= h - 2; ++y) {
        const uchar* m = mask.roiRow(y);
        int64_t n = 0;
        for (int x = 1; x <= w - 2; ++x) n += m[x] == 0;
        before[size_t(y) + 1] = n;
    }
    for (size_t y = 1; y < before.size(); ++y) before[y] += before[y - 1];
    return before;
}

}  // namespace

// Each pixel adds, window by window in raster order, its row of the
// window's affinities in column order: the sums of a one-window-at-a-time
// pass, bit for bit.
void KCFMatt::sumDegrees(int w, int h, const std::vector<int32_t>& windowAt, const std::vector<float>& lower) {
    const bool parallel = int64_t(w) * h >= kParallelPixels;
#pragma omp parallel for schedule(static) if (parallel)
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            float d = 0.0f;
            bool touched = false;
            for (int cy = std::max(py - 1, 1); cy <= std::min(py + 1, h - 2); ++cy)
                for (int cx = std::max(px - 1, 1); cx <= std::min(px + 1, w - 2); ++cx) {
                    const int32_t k = windowAt[size_t(cy) * size_t(w) + size_t(cx)];
                    if (k < 0) continue;
                    const int i = (py - cy + 1) * 3 + (px - cx + 1);
                    const float* low = lower.data() + int64_t(k) * kLowerPerWindow + i * (i - 1) / 2;
                    const float* up = tripletValues + int64_t(k) * kEntriesPerWindow + kUpperRowStart[i];
                    for (int j = 0; j < i; ++j) d += low[j];
                    for (int j = i; j < kWindowPixels; ++j) d += up[j - i];
                    touched = true;
                }
            if (touched) degree[size_t(py) * size_t(w) + size_t(px)] = d;
        }
    }
}

int KCFMatt::buildLaplacian(IMG<uchar, 1>& mask, const uchar* const* planes, int planeStep, int* entryCount) {
    return buildWindowEntries(mask, planes, planeStep, entryCount, true);
}

int KCFMatt::buildWindowEntries(IMG<uchar, 1>& mask, const uchar* const* planes, int planeStep, int* entryCount,
                                bool withPixelPairs) {
    const int w = mask.roiWidth, h = mask.roiHeight;
    windowAt_.clear();
    if (w < 3 || h < 3) {
        *entryCount = 0;
        return 4;
    }
    double interiorSum = 0.0;
    for (int y = 1; y <= h - 2; ++y) {
        const uchar* m = mask.roiRow(y);
        int64_t s = 0;
        for (int x = 1; x <= w - 2; ++x) s += m[x];
        interiorSum += double(s);
    }
    const int64_t capacity = entryCapacity(w, h, interiorSum);
    if (capacity <= 0) {
        *entryCount = int(capacity);
        return 4;
    }
    checkEntryCapacity(capacity);

    releaseTriplets();
    tripletValues = new float[size_t(capacity)];
    kvos::offerHugePages(tripletValues, sizeof(float) * size_t(capacity));
    if (withPixelPairs) {
        tripletRows = new int32_t[size_t(capacity)];
        tripletCols = new int32_t[size_t(capacity)];
        kvos::offerHugePages(tripletRows, sizeof(int32_t) * size_t(capacity));
        kvos::offerHugePages(tripletCols, sizeof(int32_t) * size_t(capacity));
    }
    degree = new float[size_t(w) * size_t(h)]();

    // Every active window adds exactly 45 entries (the pairs i <= j: pixel
    // indices rise with i inside a window), so the windows before a row
    // give that row's first slot and the rows fill their slots in parallel.
    const std::vector<int64_t> firstWindow = activeWindowsBeforeRows(mask);
    const int64_t windows = firstWindow.back();
    // The pairs i > j are kept apart for the degrees, which add a window's
    // nine affinities of a pixel in window order, windows in raster order.
    std::vector<float> lower;
    kvos::resizeOfferingHugePages(lower, size_t(windows) * kLowerPerWindow);
    windowAt_.assign(size_t(w) * size_t(h), -1);
    std::vector<int32_t>& windowAt = windowAt_;
    const bool parallel = windows * kWindowPixels >= kParallelPixels;
#pragma omp parallel for schedule(dynamic, 8) if (parallel)
    for (int y = 1; y <= h - 2; ++y) {
        const uchar* m = mask.roiRow(y);
        int64_t k = firstWindow[size_t(y)];
        double v[3][kWindowPixels];
        double a[kWindowPixels][kWindowPixels];
        for (int x = 1; x <= w - 2; ++x) {
            if (m[x] != 0) continue;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    const int i = r * 3 + c;
                    const ptrdiff_t offset = ptrdiff_t(y - 1 + r) * planeStep + (x - 1 + c);
                    for (int kk = 0; kk < 3; ++kk) v[kk][i] = planes[kk][offset] / 255.0;
                }
            windowAffinity(v, epsilon, a, NinthScaling::Divide);
            windowAt[size_t(y) * size_t(w) + size_t(x)] = int32_t(k);
            int64_t slot = k * kEntriesPerWindow;
            float* low = lower.data() + k * kLowerPerWindow;
            for (int i = 0; i < kWindowPixels; ++i) {
                const int32_t pi = (y - 1 + i / 3) * w + (x - 1 + i % 3);
                for (int j = 0; j < kWindowPixels; ++j) {
                    if (j < i) {
                        *low++ = float(a[i][j]);
                        continue;
                    }
                    if (withPixelPairs) {
                        tripletRows[slot] = pi;
                        tripletCols[slot] = (y - 1 + j / 3) * w + (x - 1 + j % 3);
                    }
                    tripletValues[slot] = float(a[i][j]);
                    ++slot;
                }
            }
            ++k;
        }
    }
    sumDegrees(w, h, windowAt, lower);
    const int count = int(windows * kEntriesPerWindow);
    *entryCount = count;
    // Mask bytes other than 0 and 255 can reserve room without any window.
    return count > 0 ? 0 : 4;
}

namespace {

// The pixels q >= p that can share a 3x3 window with p, in ascending pixel
// order: p itself, then the rest of its row, then the two rows below.
constexpr int kForwardNeighbours = 13;
constexpr int kForwardDx[kForwardNeighbours] = {0, 1, 2, -2, -1, 0, 1, 2, -2, -1, 0, 1, 2};
constexpr int kForwardDy[kForwardNeighbours] = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};

// One window holding both p and a forward neighbour q: which of the nine
// windows around p (row order) and the slot of the pair inside it.
struct SharedWindow {
    int8_t around;
    int8_t slot;
};

// For each forward neighbour, the windows around p that also hold it, in
// raster order of their centres; 45 in all, one per entry of a window.
struct SharedWindowTable {
    SharedWindow windows[KCFMatt::kEntriesPerWindow];
    int begin[kForwardNeighbours + 1];
};

constexpr SharedWindowTable makeSharedWindowTable() {
    SharedWindowTable t{};
    int at = 0;
    for (int n = 0; n < kForwardNeighbours; ++n) {
        t.begin[n] = at;
        for (int cy = -1; cy <= 1; ++cy)
            for (int cx = -1; cx <= 1; ++cx) {
                const int qx = kForwardDx[n] - cx, qy = kForwardDy[n] - cy;  // q in the window's frame
                if (qx < -1 || qx > 1 || qy < -1 || qy > 1) continue;
                const int i = (1 - cy) * 3 + (1 - cx), j = (qy + 1) * 3 + (qx + 1);
                t.windows[at++] = {int8_t((cy + 1) * 3 + (cx + 1)), int8_t(kUpperRowStart[i] + (j - i))};
            }
    }
    t.begin[kForwardNeighbours] = at;
    return t;
}

constexpr SharedWindowTable kSharedWindows = makeSharedWindowTable();
static_assert(kSharedWindows.begin[kForwardNeighbours] == KCFMatt::kEntriesPerWindow, "one per window entry");

// The windows centred around p (-1 where none is active or the centre is
// outside the picture); false when there is none.
bool windowsAround(int w, int h, const int32_t* windowAt, int px, int py, int32_t around[kWindowPixels]) {
    bool any = false;
    for (int cy = -1; cy <= 1; ++cy)
        for (int cx = -1; cx <= 1; ++cx) {
            const int x = px + cx, y = py + cy;
            const bool inside = x >= 0 && x < w && y >= 0 && y < h;
            const int32_t k = inside ? windowAt[size_t(y) * size_t(w) + size_t(x)] : -1;
            around[(cy + 1) * 3 + (cx + 1)] = k;
            any = any || k >= 0;
        }
    return any;
}

// Calls visit(q, sum) for every pixel q >= p sharing an active window with
// p, columns ascending; the sum adds the pair's entries window by window in
// raster order, as a stable sort of the entries followed by a merge does.
template <typename Visit>
void forEachMergedEntry(int w, int h, const int32_t* windowAt, const float* values, int px, int py, Visit visit) {
    int32_t around[kWindowPixels];
    if (!windowsAround(w, h, windowAt, px, py, around)) return;
    for (int n = 0; n < kForwardNeighbours; ++n) {
        float sum = 0.0f;
        bool any = false;
        for (int e = kSharedWindows.begin[n]; e < kSharedWindows.begin[n + 1]; ++e) {
            const int32_t k = around[kSharedWindows.windows[e].around];
            if (k < 0) continue;
            const float v = values[int64_t(k) * KCFMatt::kEntriesPerWindow + kSharedWindows.windows[e].slot];
            sum = any ? sum + v : v;
            any = true;
        }
        // A window holding q lies inside the picture, so q does too.
        if (any) visit((py + kForwardDy[n]) * w + px + kForwardDx[n], sum);
    }
}

}  // namespace

int KCFMatt::mergeWindowEntries(int w, int h, std::vector<int>& rowBegin) {
    const int32_t* windowAt = windowAt_.data();
    const bool parallel = int64_t(w) * h >= kParallelPixels;
    rowBegin[0] = 0;
#pragma omp parallel for schedule(static) if (parallel)
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            int count = 0;
            forEachMergedEntry(w, h, windowAt, tripletValues, px, py, [&](int, float) { ++count; });
            rowBegin[size_t(py) * size_t(w) + size_t(px) + 1] = count;
        }
    const size_t pixels = size_t(w) * size_t(h);
    for (size_t p = 0; p < pixels; ++p) rowBegin[p + 1] += rowBegin[p];
    progressStackTick();
    const int merged = rowBegin[pixels];

    int32_t* cols = nullptr;
    float* values = nullptr;
    allocateEntries(merged, cols, values);
#pragma omp parallel for schedule(static) if (parallel)
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            int at = rowBegin[size_t(py) * size_t(w) + size_t(px)];
            forEachMergedEntry(w, h, windowAt, tripletValues, px, py, [&](int q, float sum) {
                cols[at] = q;
                values[at] = sum;
                ++at;
            });
        }
    delete[] tripletCols;
    tripletCols = cols;
    delete[] tripletValues;
    tripletValues = values;
    // The rows are in rowBegin; the entries' own rows are no longer needed.
    delete[] tripletRows;
    tripletRows = nullptr;
    windowAt_.clear();
    windowAt_.shrink_to_fit();
    return merged;
}
