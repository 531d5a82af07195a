// The least-squares system behind the foreground/background extraction:
// band masks, the assembled matrix against the energy it must represent,
// and the upper triangle handed to the symmetric solver.
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include <cmath>
#include <cstring>
#include <random>

#include "cfmatting/fb_extract.h"

namespace {

using fbsystem::CsrMatrix;

// The plane is packed row after row without gaps, so pixel (x, y) sits at y * cols + x in the
// bytes and in the result.
std::vector<float> unitAlpha(const std::vector<uint8_t>& bytes, int rows, int cols) {
    return fbsystem::alphaToUnit(bytes.data(), cols, rows, cols);
}

// Direction k covers (x, y) and reaches (x + dx, y + dy).
constexpr int kDx[4] = {1, 0, 1, 1};
// Direction 3 goes up and to the right: (2, 2) reaches (3, 1). The four directions and their
// opposites make up the eight neighbours, so a pair of touching pixels is covered once, from one
// of its ends.
constexpr int kDy[4] = {0, 1, 1, -1};

// One odd pixel in an otherwise flat plane. inBand tells whether the centre counts as soft; the
// surround is chosen outside the band.
struct BandCase {
    uint8_t centre;
    uint8_t surround;
    bool inBand;
};

// googletest finds this by argument type and prints it for a failing parameter. The casts matter
// because a stream writes uint8_t as a character.
void PrintTo(const BandCase& c, std::ostream* out) {
    *out << "centre " << int(c.centre) << ", surround " << int(c.surround)
         << (c.inBand ? ", in band" : ", out of band");
}

class BandMaskBytes : public ::testing::TestWithParam<BandCase> {};

// A lone pixel in the band switches on every pair it belongs to; outside
// the band (with a surround also outside) nothing is switched on.
TEST_P(BandMaskBytes, LonePixelSwitchesItsPairs) {
    const BandCase bc = GetParam();
    const int rows = 5, cols = 5, n = rows * cols;
    std::vector<uint8_t> bytes(n, bc.surround);
    // The middle of a 5 x 5 plane, so its neighbours in all eight directions lie inside the
    // picture.
    bytes[2 * cols + 2] = bc.centre;
    const std::vector<float> a = unitAlpha(bytes, rows, cols);
    const std::vector<float> masks = fbsystem::bandMasks(a.data(), rows, cols);
    for (int k = 0; k < 4; ++k) {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                const int qx = x + kDx[k], qy = y + kDy[k];
                // The centre takes part as the covering end or as the reached end. In direction 3
                // these are the entries of (2, 2) and (1, 3), so an in-band centre switches on two
                // entries per direction, eight in total.
                const bool pairHasCentre = (x == 2 && y == 2) || (qx == 2 && qy == 2);
                const float expected = (bc.inBand && pairHasCentre) ? 1.0f : 0.0f;
                // The masks lie one direction after another, n values each. The pair from (2, 1)
                // down to the centre is direction 1, at 25 + 7 = 32.
                EXPECT_EQ(masks[k * n + y * cols + x], expected)
                    << "direction " << k << " at " << x << "," << y << " centre " << int(bc.centre);
            }
        }
    }
}

// The band runs from 0.01 to 0.99. 3/255 is about 0.0118 and 252/255 about 0.988, both inside;
// 2/255 is about 0.0078 and 253/255 about 0.992, both outside. Each centre is tried against
// surrounds of 0 and 255 to show that the size of the step does not matter.
INSTANTIATE_TEST_SUITE_P(Bytes, BandMaskBytes,
                         ::testing::Values(BandCase{3, 0, true}, BandCase{252, 255, true}, BandCase{3, 255, true},
                                           BandCase{252, 0, true}, BandCase{2, 0, false}, BandCase{253, 255, false},
                                           BandCase{2, 255, false}, BandCase{253, 0, false}),
                         [](const ::testing::TestParamInfo<BandCase>& info) {
                             // Test names may hold only letters and digits, so the case is spelled
                             // out, as in Centre3Surround0InBand.
                             const BandCase& c = info.param;
                             return "Centre" + std::to_string(c.centre) + "Surround" + std::to_string(c.surround) +
                                    (c.inBand ? "InBand" : "OutOfBand");
                         });

// Neighbours such as 2 and 253 differ by almost the full range, yet neither end is soft. A large
// step alone must not switch a pair on.
TEST(BandMasks, PairOfSettledEndsStaysOff) {
    const std::vector<uint8_t> bytes = {2, 253, 0, 255, 1, 254};
    const std::vector<float> a = unitAlpha(bytes, 1, 6);
    const std::vector<float> masks = fbsystem::bandMasks(a.data(), 1, 6);
    for (float m : masks) EXPECT_EQ(m, 0.0f);
}

// Every row of a block that a single-row or single-column image cannot
// reach is one explicit 0.0 in column 1.
TEST(DifferenceMatrix, UnreachableBlocksHoldExplicitZeros) {
    struct Shape {
        int rows, cols;
        std::vector<int> emptyBlocks;
    };
    // A single row has no neighbour in the directions that change y, which are 1, 2 and 3. A
    // single column has none in those that change x, which are 0, 2 and 3.
    for (const Shape& s : {Shape{1, 6, {1, 2, 3}}, Shape{6, 1, {0, 2, 3}}}) {
        const int n = s.rows * s.cols;
        std::vector<uint8_t> bytes(n, 128);
        const std::vector<float> a = unitAlpha(bytes, s.rows, s.cols);
        const std::vector<float> masks = fbsystem::bandMasks(a.data(), s.rows, s.cols);
        const CsrMatrix g = fbsystem::differenceMatrix(masks.data(), s.rows, s.cols);
        ASSERT_EQ(g.rows, 4 * n);
        for (int k : s.emptyBlocks) {
            for (int i = 0; i < n; ++i) {
                // Block k holds the rows of direction k in pixel order: for six pixels, direction
                // 2 at pixel 3 is row 15.
                const int r = k * n + i;
                ASSERT_EQ(g.rowStart[r + 1] - g.rowStart[r], 1);
                EXPECT_EQ(g.columns[g.rowStart[r] - 1], 1);
                EXPECT_EQ(g.values[g.rowStart[r] - 1], 0.0f);
            }
        }
    }
}

TEST(DifferenceMatrix, ColumnsAscendInEveryRow) {
    const int rows = 4, cols = 5;
    std::vector<uint8_t> bytes(rows * cols);
    // The largest value is 19 * 13 = 247, so nothing wraps and the plane mixes settled and soft
    // pixels.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13);
    const std::vector<float> a = unitAlpha(bytes, rows, cols);
    const std::vector<float> masks = fbsystem::bandMasks(a.data(), rows, cols);
    const CsrMatrix g = fbsystem::differenceMatrix(masks.data(), rows, cols);
    // Direction 3 is the one that can break the order, since it reaches back to the row above: in
    // this picture pixel 6 reaches pixel 2, whose column has to come first. The strict comparison
    // also rules out a column stored twice in a row.
    for (int r = 0; r < g.rows; ++r)
        for (int e = g.rowStart[r]; e < g.rowStart[r + 1] - 1; ++e) EXPECT_LT(g.columns[e - 1], g.columns[e]);
}

// Masks, weights and difference matrix of one alpha plane, as the
// extraction builds them.
struct SystemTerms {
    fbsystem::Weights w;
    CsrMatrix g;
    // The order follows the data: the differences need the masks, and the smoothness weights need
    // both. The two weight functions fill the same w.
    SystemTerms(const std::vector<float>& a, int rows, int cols) {
        const int n = rows * cols;
        const std::vector<float> masks = fbsystem::bandMasks(a.data(), rows, cols);
        const std::vector<float> diffs = fbsystem::maskedDifferences(a.data(), masks.data(), rows, cols);
        fbsystem::smoothnessWeights(a.data(), masks.data(), diffs.data(), n, w);
        fbsystem::dataWeights(a.data(), n, w);
        g = fbsystem::differenceMatrix(masks.data(), rows, cols);
    }
};

// The energy the system must minimise, written out pixel by pixel in
// double precision from its definition.
double referenceEnergy(const std::vector<float>& a, const std::vector<float>& chan, const std::vector<double>& f,
                       const std::vector<double>& b, int rows, int cols) {
    // Both limits belong to the band.
    auto band = [](double v) { return v >= 0.01 && v <= 0.99; };
    double e = 0.0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const int i = y * cols + x;
            const double al = a[i], in = chan[i];
            // The comparisons act as factors of 0 or 1. At alpha 1 this gives wF = 100.03 and wB =
            // 0.01, at alpha 0 the reverse, and at 0.5 both are 0, so there the colours are held
            // by the blend and the neighbours alone.
            const double wF = 100.0 * (al > 0.99) + 0.03 * al * (al > 0.7) + 0.01 * (al < 0.01);
            const double wB = 100.0 * (al < 0.01) + 0.03 * (1 - al) * (al < 0.3) + 0.01 * (al > 0.99);
            // The target is the picture above alpha 0.1 and 0 otherwise. A clear pixel therefore
            // draws F weakly towards black, and the next line does the same to B at an opaque
            // pixel.
            e += std::pow(wF * f[i] - wF * in * (al > 0.1), 2);
            e += std::pow(wB * b[i] - wB * in * (al < 0.9), 2);
            e += std::pow(al * f[i] + (1 - al) * b[i] - in, 2);
            for (int k = 0; k < 4; ++k) {
                const int qx = x + kDx[k], qy = y + kDy[k];
                // The left border needs no test because no direction has a negative dx.
                if (qx >= cols || qy < 0 || qy >= rows) continue;
                const int q = qy * cols + qx;
                // One soft end is enough to couple a pair; it is dropped when both ends are
                // settled.
                if (!band(a[i]) && !band(a[q])) continue;
                const double s = std::sqrt(std::fabs(al - a[q]));
                // The small term keeps some coupling where alpha is flat and the root is 0. It
                // uses the alpha of the covering pixel, not of the reached one: with 0.5 here and
                // 0.25 there, s is 0.5 and both weights are 0.5015.
                const double sF = s + 0.003 * (1 - al);
                const double sB = s + 0.003 * al;
                e += sF * sF * std::pow(f[i] - f[q], 2) + sB * sB * std::pow(b[i] - b[q], 2);
            }
        }
    }
    return e;
}

// ||A x - r||^2 over the assembled system equals the energy for any x.
TEST(SystemMatrix, ResidualIsTheEnergy) {
    // The sequence of mt19937 is fixed by the standard and is reduced with % below, so the same
    // pictures come up on every platform.
    std::mt19937 rng(7);
    struct Shape {
        int rows, cols;
    };
    for (const Shape s : {Shape{4, 5}, Shape{1, 7}, Shape{6, 1}, Shape{3, 3}}) {
        const int n = s.rows * s.cols;
        std::vector<uint8_t> bytes(n);
        // The values sit in pairs around the thresholds of the energy: 2 and 3 around 0.01, 25 and
        // 26 around 0.1, 76 and 77 around 0.3, 178 and 179 around 0.7, 229 and 230 around 0.9, 252
        // and 253 around 0.99. The % 16 below is the length of this list.
        const uint8_t palette[] = {0, 1, 2, 3, 25, 26, 76, 77, 128, 178, 179, 229, 230, 252, 253, 255};
        for (auto& v : bytes) v = palette[rng() % 16];
        std::vector<float> chan(n);
        for (auto& v : chan) v = float(rng() % 256);
        const std::vector<float> a = unitAlpha(bytes, s.rows, s.cols);

        const SystemTerms t(a, s.rows, s.cols);
        const fbsystem::Weights& w = t.w;
        const CsrMatrix& g = t.g;
        // Row scaling by hand: the product itself belongs to the sparse kit.
        CsrMatrix sf = g, sb = g;
        for (int r = 0; r < g.rows; ++r)
            for (int e = g.rowStart[r] - 1; e < g.rowStart[r + 1] - 1; ++e) {
                sf.values[e] = w.smoothF[r] * g.values[e];
                sb.values[e] = w.smoothB[r] * g.values[e];
            }
        const CsrMatrix sys = fbsystem::systemMatrix(a.data(), w, sf, sb);
        // A pixel has three data rows (F, B and the blend) and four smoothness rows for each of F
        // and B, which makes 11. The unknowns are F for the whole picture, then B.
        ASSERT_EQ(sys.rows, 11 * n);
        ASSERT_EQ(sys.cols, 2 * n);
        // The data rows store four entries per pixel: one for F, one for B and two for the blend.
        ASSERT_EQ(sys.stored(), 4 * n + sf.stored() + sb.stored());
        std::vector<float> rhs(11 * n);
        fbsystem::rightHandSide(a.data(), w, chan.data(), n, rhs.data());

        std::vector<double> f(n), b(n), xs(2 * n);
        // Arbitrary colours between 0 and 255.9, not a solution. Agreement at such points tests
        // the whole quadratic form and not merely its minimum.
        for (int i = 0; i < n; ++i) {
            xs[i] = f[i] = double(rng() % 2560) / 10.0;
            xs[n + i] = b[i] = double(rng() % 2560) / 10.0;
        }
        double residual = 0.0;
        for (int r = 0; r < sys.rows; ++r) {
            double v = -double(rhs[r]);
            for (int e = sys.rowStart[r] - 1; e < sys.rowStart[r + 1] - 1; ++e)
                v += double(sys.values[e]) * xs[sys.columns[e] - 1];
            residual += v * v;
        }
        const double energy = referenceEnergy(a, chan, f, b, s.rows, s.cols);
        // The tolerance is relative because the system is held in single precision and the
        // reference in double.
        EXPECT_NEAR(residual, energy, 1e-5 * energy) << s.rows << "x" << s.cols;
    }
}

// Entries on and above the diagonal of a square matrix, row by row.
CsrMatrix upperPart(const CsrMatrix& m) {
    // The result keeps the one-based layout: the first row starts at 1, the diagonal of row r is
    // column r + 1, and the order within a row is unchanged.
    CsrMatrix u;
    u.rows = m.rows;
    u.cols = m.cols;
    u.rowStart.push_back(1);
    for (int r = 0; r < m.rows; ++r) {
        for (int e = m.rowStart[r] - 1; e < m.rowStart[r + 1] - 1; ++e)
            if (m.columns[e] >= r + 1) {
                u.columns.push_back(m.columns[e]);
                u.values.push_back(m.values[e]);
            }
        u.rowStart.push_back(int(u.columns.size()) + 1);
    }
    return u;
}

// The upper triangle of A'A formed directly is the full product's upper
// triangle, bit for bit, on settled, soft and thin pictures.
TEST(NormalUpperTriangle, EqualsTheFullProductsUpperTriangle) {
    std::mt19937 rng(31);
    struct Shape {
        int rows, cols;
        int settled;  // -1: random bytes, else this byte everywhere
    };
    // With 255 or 0 throughout, no pair is in the band. With 128 every pair is, but without any
    // step in alpha. The one-row and one-column pictures bring in the blocks of explicit zeros.
    for (const Shape s : {Shape{9, 11, -1}, Shape{1, 13, -1}, Shape{13, 1, -1}, Shape{6, 6, 255}, Shape{6, 6, 0},
                          Shape{7, 5, 128}, Shape{30, 40, -1}}) {
        const int n = s.rows * s.cols;
        std::vector<uint8_t> bytes(n);
        for (auto& v : bytes) v = s.settled < 0 ? uint8_t(rng() % 256) : uint8_t(s.settled);
        const std::vector<float> a = unitAlpha(bytes, s.rows, s.cols);
        const SystemTerms t(a, s.rows, s.cols);
        const fbsystem::Weights& w = t.w;
        const CsrMatrix& g = t.g;
        int info = 0;
        const CsrMatrix sf = fbsystem::weightedRows(w.smoothF.data(), g, info);
        const CsrMatrix sb = fbsystem::weightedRows(w.smoothB.data(), g, info);
        const CsrMatrix sys = fbsystem::systemMatrix(a.data(), w, sf, sb);
        CsrMatrix at;
        ASSERT_TRUE(fbsystem::transpose(sys, at));
        const CsrMatrix full = fbsystem::product(at, sys, 2 * (sys.stored() + 1), info);
        ASSERT_EQ(info, 0);
        const CsrMatrix expected = upperPart(full);
        const CsrMatrix u = fbsystem::normalUpperTriangle(at, sys, info);
        ASSERT_EQ(info, 0);
        EXPECT_EQ(u.rows, expected.rows);
        EXPECT_EQ(u.rowStart, expected.rowStart) << s.rows << "x" << s.cols;
        EXPECT_EQ(u.columns, expected.columns) << s.rows << "x" << s.cols;
        // An ASSERT, because memcmp below reads this many values from both arrays.
        ASSERT_EQ(u.values.size(), expected.values.size());
        // Comparing bytes is stricter than comparing floats, which would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(u.values.data(), expected.values.data(), u.values.size() * sizeof(float)), 0)
            << s.rows << "x" << s.cols;
    }
}

// Clamping has to come first, since converting a float outside the range of a byte is undefined.
// 255.9 is cut to 255, 17.99 loses its fraction instead of rounding to 18, and a NaN ends as 0.
TEST(SolvedToByte, ClampsThenTruncates) {
    EXPECT_EQ(fbsystem::solvedToByte(-3.7f), 0);
    EXPECT_EQ(fbsystem::solvedToByte(255.9f), 255);
    EXPECT_EQ(fbsystem::solvedToByte(17.99f), 17);
    EXPECT_EQ(fbsystem::solvedToByte(std::nanf("")), 0);
}

}  // namespace
