// The window pass of the closed-form matting Laplacian: 45 upper-triangle
// affinities per active 3x3 window, in double precision, stored as floats.
#include <cstring>

#include "cfmatting/kcfmatt.h"

namespace {

constexpr int kWindowPixels = 9;

// Affinities of one window: A = (1 + X' C^-1 X) / 9, X the centred colours.
void windowAffinity(const double v[3][kWindowPixels], double epsilon, double a[kWindowPixels][kWindowPixels]) {
    double mu[3];
    for (int k = 0; k < 3; ++k) {
        double s = 0.0;
        for (int i = 0; i < kWindowPixels; ++i) s += v[k][i];
        mu[k] = s / 9.0;
    }
    double c[3][3];
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l) {
            double s = 0.0;
            for (int i = 0; i < kWindowPixels; ++i) s += v[k][i] * v[l][i];
            c[k][l] = s / 9.0 - mu[k] * mu[l];
        }
        c[k][k] += epsilon / 9.0;
    }
    // Inverse by cofactors.
    const double c00 = c[1][1] * c[2][2] - c[1][2] * c[2][1];
    const double c01 = c[1][2] * c[2][0] - c[1][0] * c[2][2];
    const double c02 = c[1][0] * c[2][1] - c[1][1] * c[2][0];
    const double det = c[0][0] * c00 + c[0][1] * c01 + c[0][2] * c02;
    double inv[3][3] = {};
    // A degenerate covariance (only possible with epsilon 0) counts as a
    // flat window instead of spreading infinities.
    if (det > 0.0 || det < 0.0) {
        const double d = 1.0 / det;
        inv[0][0] = c00 * d;
        inv[1][0] = c01 * d;
        inv[2][0] = c02 * d;
        inv[0][1] = (c[0][2] * c[2][1] - c[0][1] * c[2][2]) * d;
        inv[1][1] = (c[0][0] * c[2][2] - c[0][2] * c[2][0]) * d;
        inv[2][1] = (c[0][1] * c[2][0] - c[0][0] * c[2][1]) * d;
        inv[0][2] = (c[0][1] * c[1][2] - c[0][2] * c[1][1]) * d;
        inv[1][2] = (c[0][2] * c[1][0] - c[0][0] * c[1][2]) * d;
        inv[2][2] = (c[0][0] * c[1][1] - c[0][1] * c[1][0]) * d;
    }
    double x[3][kWindowPixels];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < kWindowPixels; ++i) x[k][i] = v[k][i] - mu[k];
    // T = X' C^-1 (9 x 3), then G = T X (9 x 9).
    double t[kWindowPixels][3];
    for (int i = 0; i < kWindowPixels; ++i)
        for (int l = 0; l < 3; ++l) t[i][l] = x[0][i] * inv[0][l] + x[1][i] * inv[1][l] + x[2][i] * inv[2][l];
    for (int i = 0; i < kWindowPixels; ++i)
        for (int j = 0; j < kWindowPixels; ++j) {
            const double g = t[i][0] * x[0][j] + t[i][1] * x[1][j] + t[i][2] * x[2][j];
            a[i][j] = (1.0 + g) / 9.0;
        }
}

}  // namespace

int KCFMatt::buildLaplacian(IMG<uchar, 1>& mask, const uchar* const* planes, int planeStep, int* entryCount) {
    const int w = mask.roiWidth, h = mask.roiHeight;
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
    tripletRows = new int32_t[size_t(capacity)];
    tripletCols = new int32_t[size_t(capacity)];
    degree = new float[size_t(w) * size_t(h)]();

    int count = 0;
    double v[3][kWindowPixels];
    double a[kWindowPixels][kWindowPixels];
    int32_t p[kWindowPixels];
    for (int y = 1; y <= h - 2; ++y) {
        const uchar* m = mask.roiRow(y);
        for (int x = 1; x <= w - 2; ++x) {
            if (m[x] != 0) continue;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    const int i = r * 3 + c;
                    p[i] = (y - 1 + r) * w + (x - 1 + c);
                    const ptrdiff_t offset = ptrdiff_t(y - 1 + r) * planeStep + (x - 1 + c);
                    for (int k = 0; k < 3; ++k) v[k][i] = planes[k][offset] / 255.0;
                }
            windowAffinity(v, epsilon, a);
            for (int i = 0; i < kWindowPixels; ++i) {
                float& d = degree[p[i]];
                for (int j = 0; j < kWindowPixels; ++j) {
                    d += float(a[i][j]);
                    if (p[j] >= p[i]) {
                        tripletRows[count] = p[i];
                        tripletCols[count] = p[j];
                        tripletValues[count] = float(a[i][j]);
                        ++count;
                    }
                }
            }
        }
    }
    *entryCount = count;
    // Mask bytes other than 0 and 255 can reserve room without any window.
    return count > 0 ? 0 : 4;
}
