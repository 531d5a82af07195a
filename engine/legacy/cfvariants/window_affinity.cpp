/*
 * Computes how strongly the nine pixels of a window belong together by colour, and files the
 * result into sparse matrix arrays. The colours are reduced to a mean and a regularised
 * covariance, the covariance is inverted, and each pair of deviations from the mean is multiplied
 * through that inverse. The sink then narrows the values to float, adding all of them to the row
 * sums but storing only the upper triangle.
 */
#include "legacy/cfvariants/window_affinity.h"

namespace {

// Inverse of a symmetric 3x3 matrix by cofactors; a singular one (only
// possible with a zero regulariser) counts as a flat window.
void invert3x3(const double s[3][3], double t[3][3]) {
    const double c00 = s[1][1] * s[2][2] - s[1][2] * s[2][1];
    const double c01 = s[1][2] * s[2][0] - s[1][0] * s[2][2];
    const double c02 = s[1][0] * s[2][1] - s[1][1] * s[2][0];
    // Expansion along the first row, reusing the three cofactors that also form the first column
    // of the inverse.
    const double det = s[0][0] * c00 + s[0][1] * c01 + s[0][2] * c02;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = 0.0;
    // Written so that NaN fails it as well as zero; t then stays zero and every affinity comes out
    // as 1/9.
    if (!(det > 0.0 || det < 0.0)) return;
    const double d = 1.0 / det;
    t[0][0] = c00 * d;
    t[1][0] = c01 * d;
    t[2][0] = c02 * d;
    t[0][1] = (s[0][2] * s[2][1] - s[0][1] * s[2][2]) * d;
    t[1][1] = (s[0][0] * s[2][2] - s[0][2] * s[2][0]) * d;
    t[2][1] = (s[0][1] * s[2][0] - s[0][0] * s[2][1]) * d;
    t[0][2] = (s[0][1] * s[1][2] - s[0][2] * s[1][1]) * d;
    t[1][2] = (s[0][2] * s[1][0] - s[0][0] * s[1][2]) * d;
    t[2][2] = (s[0][0] * s[1][1] - s[0][1] * s[1][0]) * d;
}

}  // namespace

void windowAffinity(const double colours[27], double epsilon, double w[kWindowPixels][kWindowPixels]) {
    const double* I[3] = {colours, colours + 9, colours + 18};
    double mean[3];
    for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (int k = 0; k < kWindowPixels; ++k) sum += I[c][k];
        mean[c] = sum / 9.0;
    }
    double s[3][3];
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) {
            double dot = 0.0;
            for (int k = 0; k < kWindowPixels; ++k) dot += I[c][k] * I[d][k];
            // Covariance as mean of products minus product of means. In a flat window that part
            // vanishes, and a positive epsilon on the diagonal keeps the matrix invertible.
            s[c][d] = dot / 9.0 - mean[c] * mean[d] + (c == d ? epsilon / 9.0 : 0.0);
        }
    double t[3][3];
    invert3x3(s, t);
    double x[kWindowPixels][3];
    for (int k = 0; k < kWindowPixels; ++k)
        for (int c = 0; c < 3; ++c) x[k][c] = I[c][k] - mean[c];
    // The product with the inverse is formed once per pixel, leaving three multiplications for
    // each of the 81 pairs.
    double xt[kWindowPixels][3];
    for (int k = 0; k < kWindowPixels; ++k)
        for (int d = 0; d < 3; ++d) xt[k][d] = x[k][0] * t[0][d] + x[k][1] * t[1][d] + x[k][2] * t[2][d];
    constexpr double kNinth = 1.0 / 9.0;
    // Deviations sum to zero over the window, so each row of w sums to 1 up to rounding.
    for (int k = 0; k < kWindowPixels; ++k)
        for (int l = 0; l < kWindowPixels; ++l)
            w[k][l] = (1.0 + xt[k][0] * x[l][0] + xt[k][1] * x[l][1] + xt[k][2] * x[l][2]) * kNinth;
}

// Entries are appended at count, which carries over between calls, so the arrays need room for
// every window added; rowSums must start zeroed.
void WindowEntrySink::add(const int32_t pixel[kWindowPixels], const double w[kWindowPixels][kWindowPixels]) {
    for (int k = 0; k < kWindowPixels; ++k) {
        const int32_t p = pixel[k];
        for (int l = 0; l < kWindowPixels; ++l) {
            const float v = float(w[k][l]);
            rowSums[p] += v;
            // Compares image pixel numbers, not window positions; nine distinct pixels pass 9
            // diagonal and 36 upper pairs, 45 in all.
            if (pixel[l] >= p) {
                values[count] = v;
                rows[count] = p;
                cols[count] = pixel[l];
                ++count;
            }
        }
    }
}
