// The matting affinity of one 3x3 window, the one kernel behind every
// Laplacian builder of the engine (the live planar pass and the older
// interleaved and float passes alike).
#pragma once

constexpr int kWindowPixels = 9;

// Inverse of a 3x3 matrix by cofactors. A singular matrix (possible only
// with a zero regulariser) gives the zero matrix, so that its window counts
// as flat instead of spreading infinities.
void invert3x3(const double m[3][3], double inverse[3][3]);

// The last step of A(i, j) = (1 + g) / 9, where g = g0 + g1 + g2 sums the
// three channels' terms. The two forms can differ in the last bit.
enum class NinthScaling {
    // (1 + (g0 + g1 + g2)) / 9: the live builder.
    Divide,
    // (((1 + g0) + g1) + g2) times the double nearest to 1/9: the older
    // interleaved and float builders.
    TimesNearestNinth,
};

// A(i, j) = (1 + (v_i - mu)' (C + epsilon/9 I)^-1 (v_j - mu)) / 9 for the
// window colours v (v[c][i]: channel c of window pixel i, row order), their
// mean mu and covariance C, all in double precision, scaled at the end as
// `scaling` says.
void windowAffinity(const double v[3][kWindowPixels], double epsilon, double a[kWindowPixels][kWindowPixels],
                    NinthScaling scaling = NinthScaling::Divide);
