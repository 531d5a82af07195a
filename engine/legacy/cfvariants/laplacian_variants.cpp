// Window passes over an interleaved 8-bit image and over three float
// planes: 81 entries reserved per window centre, 45 stored.
#include <cstring>

#include "cfmatting/kcfmatt.h"
#include "legacy/cfvariants/window_entry_sink.h"

namespace {

constexpr int kNothingToBuild = 4;

// Interior mask sum of the window mask, (w - 2) x (h - 2) from (1, 1).
double interiorSum(const IMG<uchar, 1>& mask, int w, int h) {
    double sum = 0.0;
    for (int y = 1; y <= h - 2; ++y) {
        const uchar* m = mask.roiRow(y);
        int64_t s = 0;
        for (int x = 1; x <= w - 2; ++x) s += m[x];
        sum += double(s);
    }
    return sum;
}

int64_t reservedEntries(const IMG<uchar, 1>& mask, int w, int h) {
    const int64_t known = int64_t(interiorSum(mask, w, h) / 255.0 + 0.4);
    return (int64_t(w - 2) * int64_t(h - 2) - known) * kEntriesReservedPerWindow;
}

// Visits every window centre (mask 0 in the interior) in row order.
template <typename Visit>
void forEachCentre(const IMG<uchar, 1>& mask, int w, int h, Visit visit) {
    for (int y = 1; y <= h - 2; ++y) {
        const uchar* m = mask.roiRow(y);
        for (int x = 1; x <= w - 2; ++x)
            if (m[x] == 0) visit(x, y);
    }
}

// Shared by both builders: the reservation, its limits and the arrays.
// Returns false with *entryCount set when there is nothing to build.
bool reserveEntries(KCFMatt& m, const IMG<uchar, 1>& mask, int w, int h, int* entryCount) {
    const int64_t reserved = reservedEntries(mask, w, h);
    *entryCount = int(reserved);
    if (reserved < 1) return false;
    KCFMatt::checkEntryCapacity(reserved);
    // Arrays left by an earlier pass are freed, never overwritten.
    m.forgetWindowIndex();
    delete[] m.tripletValues;
    delete[] m.tripletRows;
    delete[] m.tripletCols;
    delete[] m.degree;
    m.tripletValues = nullptr;
    m.tripletRows = m.tripletCols = nullptr;
    m.degree = nullptr;
    m.tripletValues = new float[size_t(reserved)];
    m.degree = new float[size_t(w) * size_t(h)]();
    m.tripletRows = new int32_t[size_t(reserved)];
    m.tripletCols = new int32_t[size_t(reserved)];
    return true;
}

}  // namespace

int KCFMatt::buildLaplacian_8u_C3(GIMG<uchar>& windowMask, const uchar* rgb, int rgbStep, int* entryCount) {
    windowMask.resetROI();
    const int w = windowMask.roiWidth, h = windowMask.roiHeight;
    if (!reserveEntries(*this, windowMask, w, h, entryCount)) return kNothingToBuild;
    WindowEntrySink sink{tripletValues, tripletRows, tripletCols, degree};
    double colours[3][kWindowPixels];
    double affinity[kWindowPixels][kWindowPixels];
    int32_t pixel[kWindowPixels];
    forEachCentre(windowMask, w, h, [&](int x, int y) {
        gatherWindow_8u_C3(rgb + ptrdiff_t(y - 1) * rgbStep + 3 * (x - 1), rgbStep - 9, &colours[0][0]);
        windowAffinity(colours, epsilon, affinity, NinthScaling::TimesNearestNinth);
        windowIndices(x, y, w, pixel);
        sink.add(pixel, affinity);
    });
    *entryCount = sink.count;
    return 0;
}

int KCFMatt::buildLaplacian_32f(GIMG<uchar>& windowMask, IMG<float, 1>* const planes[3], int* entryCount) {
    const int w = planes[0]->roiWidth, h = planes[0]->roiHeight;
    if (!reserveEntries(*this, windowMask, w, h, entryCount)) return kNothingToBuild;
    WindowEntrySink sink{tripletValues, tripletRows, tripletCols, degree};
    double colours[3][kWindowPixels];
    double affinity[kWindowPixels][kWindowPixels];
    int32_t pixel[kWindowPixels];
    forEachCentre(windowMask, w, h, [&](int x, int y) {
        for (int c = 0; c < 3; ++c) {
            // Each plane by its own step: planes of different steps must
            // not be read by the first one's.
            const int gap = planes[c]->step / int(sizeof(float)) - 3;
            gatherWindow_32f(planes[c]->roiRow(y - 1) + (x - 1), gap, colours[c]);
        }
        windowAffinity(colours, epsilon, affinity, NinthScaling::TimesNearestNinth);
        windowIndices(x, y, w, pixel);
        sink.add(pixel, affinity);
    });
    *entryCount = sink.count;
    return 0;
}
