/*
 * Computes the 9 x 9 affinities of one window from three channels of nine values: means and
 * covariance first, then the regularised inverse, then (1 + x_i' C^-1 x_j) / 9 for each pair of
 * centred colours.
 */
#include "cfmatting/window_affinity.h"

void invert3x3(const double m[3][3], double inverse[3][3]) {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inverse[i][j] = 0.0;
    // False for NaN as well as zero. The inverse then stays all zeros, and windowAffinity gives
    // every pair 1/9.
    if (!(det > 0.0 || det < 0.0)) return;
    const double d = 1.0 / det;
    inverse[0][0] = c00 * d;
    inverse[1][0] = c01 * d;
    inverse[2][0] = c02 * d;
    inverse[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * d;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * d;
    inverse[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * d;
    inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * d;
    inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * d;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d;
}

void windowAffinity(const double v[3][kWindowPixels], double epsilon, double a[kWindowPixels][kWindowPixels],
                    NinthScaling scaling) {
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
            // Covariance as the mean of the products minus the product of the means.
            c[k][l] = s / 9.0 - mu[k] * mu[l];
        }
        // In a window of one flat colour the covariance is zero up to rounding; a positive epsilon
        // on the diagonal keeps it invertible.
        c[k][k] += epsilon / 9.0;
    }
    double inv[3][3];
    invert3x3(c, inv);
    double x[3][kWindowPixels];
    // Centred values sum to zero over the window, so each row of the affinity sums to 1 up to
    // rounding.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < kWindowPixels; ++i) x[k][i] = v[k][i] - mu[k];
    // T = X' C^-1 (9 x 3), then G = T X (9 x 9).
    double t[kWindowPixels][3];
    for (int i = 0; i < kWindowPixels; ++i)
        for (int l = 0; l < 3; ++l) t[i][l] = x[0][i] * inv[0][l] + x[1][i] * inv[1][l] + x[2][i] * inv[2][l];
    if (scaling == NinthScaling::Divide) {
        for (int i = 0; i < kWindowPixels; ++i)
            for (int j = 0; j < kWindowPixels; ++j) {
                const double g = t[i][0] * x[0][j] + t[i][1] * x[1][j] + t[i][2] * x[2][j];
                a[i][j] = (1.0 + g) / 9.0;
            }
        return;
    }
    // The two branches agree in exact arithmetic but not in the last bits: this one adds the terms
    // to 1 one by one and multiplies by a rounded ninth, the other sums them first and divides.
    // Merging them would change results.
    constexpr double kNearestNinth = 1.0 / 9.0;
    for (int i = 0; i < kWindowPixels; ++i)
        for (int j = 0; j < kWindowPixels; ++j)
            a[i][j] = (1.0 + t[i][0] * x[0][j] + t[i][1] * x[1][j] + t[i][2] * x[2][j]) * kNearestNinth;
}
