// Foreground and background colours behind a soft alpha matte: one sparse
// linear least-squares problem over F and B of every pixel, per colour
// channel. KCFMatt::CompFBExtract (declared with KCFMatt) drives it; the
// assembly steps live here so that each can be checked on its own.
//
// Unknowns x = (F_0 .. F_{N-1}, B_0 .. B_{N-1}); pixel i = y * cols + x.
// Matrices are compressed sparse rows with one-based row starts and
// columns, ascending within a row; a row without a coefficient stores an
// explicit 0.0 in column 1.
#pragma once
#include <cstdint>
#include <vector>

namespace fbsystem {

struct CsrMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<int> rowStart;  // rows + 1 entries; the first is 1
    std::vector<int> columns;   // one-based
    std::vector<float> values;

    int stored() const { return rowStart.empty() ? 0 : rowStart.back() - 1; }
};

// The four neighbour directions, in block order: right, down, down-right
// and up-right.
constexpr int kDirections = 4;

// Band limits of the difference masks (inclusive) and of the data terms.
constexpr float kBandLow = 0.01f;
constexpr float kBandHigh = 0.99f;

// alpha byte / 255 for every pixel of an 8-bit plane.
std::vector<float> alphaToUnit(const uint8_t* alpha, int step, int rows, int cols);

// 4N values: entry k*N + i is 1 when direction k covers pixel i and either
// end of the pair lies inside the band [0.01, 0.99], else 0.
std::vector<float> bandMasks(const float* alpha, int rows, int cols);

// 4N values: (alpha_p - alpha_q) * mask, 0 where the direction does not reach.
std::vector<float> maskedDifferences(const float* alpha, const float* masks, int rows, int cols);

struct Weights {
    std::vector<float> smoothF, smoothB;  // 4N each
    std::vector<float> dataF, dataB;      // N each
};

void smoothnessWeights(const float* alpha, const float* masks, const float* diffs, int n, Weights& w);
void dataWeights(const float* alpha, int n, Weights& w);

// 4N x N: row k*N + i holds +1 at p and -1 at q when the mask is set.
CsrMatrix differenceMatrix(const float* masks, int rows, int cols);

// diag(weights) * g by the kit's sparse product (nzmax twice g's row
// count): every stored entry of row r times weights[r], explicit zeros kept.
// info: the product's report, 0 on success.
CsrMatrix weightedRows(const float* weights, const CsrMatrix& g, int& info);

// a * b by the kit's sparse product into room for nzmax entries.
CsrMatrix product(const CsrMatrix& a, const CsrMatrix& b, int nzmax, int& info);

// The transpose; returns false when a dimension needs more than 25 bits.
bool transpose(const CsrMatrix& a, CsrMatrix& t);

// The 11N x 2N system: F data rows, B data rows, compositing rows, then the
// weighted difference blocks of F and of B.
CsrMatrix systemMatrix(const float* alpha, const Weights& w, const CsrMatrix& smoothF, const CsrMatrix& smoothB);

// The 11N right-hand side for one channel (values 0..255).
void rightHandSide(const float* alpha, const Weights& w, const float* channel, int n, float* b);

// Small ridge on the normal matrix's diagonal: without it a flat alpha
// (say 0.5 everywhere, no data term) leaves F - B undetermined, and the
// ridge picks F = B there. Far below every coefficient that pins a pixel.
constexpr float kRidge = 1e-5f;

// The upper triangle with the diagonal of A'A, for the symmetric solver,
// for the system matrix a and its transpose at, formed without the lower
// half: the same entries, bit for bit, as the full product's. Every row of
// A'A holds its diagonal and its F/B partner (the compositing row couples
// them), so no row is a lone zero. info: the product's report, 0 on
// success.
CsrMatrix normalUpperTriangle(const CsrMatrix& at, const CsrMatrix& a, int& info);

// Adds `ridge` to every stored diagonal entry of an upper triangle.
void addRidge(CsrMatrix& u, float ridge);

// Solved value to byte: clamped to [0, 255], then truncated; NaN gives 0.
inline uint8_t solvedToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

}  // namespace fbsystem
