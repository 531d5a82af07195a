#include "cfmatting/kcfmatt.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "cfmatting/kcfmatt_band.h"
#include "platform/os/huge_pages.h"

KCFMatt::KCFMatt() = default;
KCFMatt::~KCFMatt() { releaseAll(); }

namespace {
// Below this many pixels a parallel region costs more than it saves.
constexpr int64_t kParallelRowPixels = 1 << 16;

template <typename T>
void release(T*& p) {
    delete[] p;
    p = nullptr;
}
}  // namespace

void KCFMatt::releaseTriplets() {
    release(tripletValues);
    release(tripletRows);
    release(tripletCols);
    release(degree);
    release(pixelToVar);
    windowAt_.clear();
}

void KCFMatt::releaseAll() {
    releaseTriplets();
    release(varWeight);
    release(varAlpha);
    release(result);
    band_.reset();
}

// The live solve releases a prepared solver's buffers early through it, so
// it stays with the class, beside the destructor whose steps it takes.
void KCFMatt::releaseBuffers() { releaseAll(); }

int64_t KCFMatt::entryCapacity(int width, int height, double interiorMaskSum) {
    const int64_t interior = int64_t(width - 2) * int64_t(height - 2);
    return (interior - int64_t(0.4 + interiorMaskSum / 255.0)) * kEntriesPerWindowReserved;
}

void KCFMatt::checkEntryCapacity(int64_t capacity) {
    if (capacity > kMaxEntries) throw int(-1);
}

void KCFMatt::checkVariableCount(int64_t variables) {
    if (variables > kMaxVariables) throw int(-1);
}

std::vector<int64_t> KCFMatt::zerosBeforeRows(const IMG<uchar, 1>& mask, int width, int height) {
    std::vector<int64_t> before(size_t(std::max(height, 0)) + 1, 0);
#pragma omp parallel for schedule(static) if (int64_t(width) * height >= kParallelRowPixels)
    for (int y = 0; y < height; ++y) {
        const uchar* m = mask.roiRow(y);
        int64_t count = 0;
        for (int x = 0; x < width; ++x) count += m[x] == 0;
        before[size_t(y) + 1] = count;
    }
    for (int y = 0; y < height; ++y) before[size_t(y) + 1] += before[size_t(y)];
    return before;
}

void KCFMatt::allocateEntries(int count, int32_t*& columns, float*& values) {
    const size_t n = size_t(std::max(count, 1));
    columns = new int32_t[n];
    try {
        values = new float[n];
    } catch (...) {
        delete[] columns;
        columns = nullptr;
        throw;
    }
    kvos::offerHugePages(columns, sizeof(int32_t) * n);
    kvos::offerHugePages(values, sizeof(float) * n);
}

void KCFMatt::maskNeighbourhood3x3(IMG<uchar, 1>& mask) {
    const int w = mask.roiWidth, h = mask.roiHeight;
    if (w <= 0 || h <= 0) return;
    // A replicated border adds only values already in each border pixel's
    // in-image neighbourhood, so the minimum is over in-image pixels alone.
    cv::Mat plane(h, w, CV_8UC1, mask.roi, size_t(mask.step));
    cv::erode(plane, plane, cv::Mat(), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
}

int KCFMatt::solveUnknown(const uchar* const* planes, int planeStep, int width, int height, uchar* knownMap,
                          int knownMapStep, uchar* alpha, int alphaStep) {
    const int prepared = prepareUnknown(planes, planeStep, width, height, knownMap, knownMapStep);
    if (prepared != 0) return prepared;
    return solvePrepared(alpha, alphaStep);
}

int KCFMatt::prepareUnknown(const uchar* const* planes, int planeStep, int width, int height, uchar* knownMap,
                            int knownMapStep) {
    band_.reset();
    // No 3x3 window fits: nothing to solve (and no empty image to allocate).
    if (width < 3 || height < 3) return 4;
    // Pixel indices are 32-bit.
    if (int64_t(width) * int64_t(height) > INT_MAX) throw int(-1);

    GIMG<uchar> known(width, height, knownMap, knownMapStep);
    GIMG<uchar> mask(width, height);
    for (int y = 0; y < height; ++y) std::memcpy(mask.roiRow(y), known.roiRow(y), size_t(width));

    maskNeighbourhood3x3(mask);
    int entryCount = 0;
    // The solve reads the entries window by window: their pixel pairs
    // would only take memory.
    const int built = buildWindowEntries(mask, planes, planeStep, &entryCount, false);
    if (built != 0) return built;
    assembleBand(width, height, entryCount, known, mask);
    return 0;
}

int KCFMatt::solvePrepared(uchar* alpha, int alphaStep) {
    const GIMG<uchar> alphaImg(band_->width, band_->height, alpha, alphaStep);
    solveBand(alphaImg);
    writeBandAlpha(alpha, alphaStep);
    release(result);
    band_.reset();
    return 0;
}

void KCFMatt::writeBandAlpha(uchar* alpha, int alphaStep) const {
    const KCFMattBand& band = *band_;
    const int n = band.n;
#pragma omp parallel for schedule(static) if (int64_t(n) >= kParallelRowPixels)
    for (int j = 0; j < n; ++j) {
        if (varWeight[j] != 0) continue;
        const int p = band.pixel[size_t(j)];
        alpha[ptrdiff_t(p / band.width) * alphaStep + p % band.width] = uchar(int(result[j]));
    }
}
