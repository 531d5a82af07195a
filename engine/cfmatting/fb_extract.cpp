/*
 * Splits three 8-bit colour channels into foreground F and background B for a given alpha and
 * writes one of the two back over each channel. A least-squares system asks that alpha * F + (1 -
 * alpha) * B match the channel, that neighbours around the mixed alpha band be alike, and that
 * data terms hold F or B where alpha favours it. The matrix A depends on alpha only, so A'A is
 * built and factorised once and only the right-hand side changes per channel. The sparse matrices
 * are 1-based, and their row order must agree with the weights and the right-hand side.
 */
#include "cfmatting/fb_extract.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <omp.h>

#include <opencv2/core.hpp>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "platform/sparse/caller_float_mode.h"
#include "platform/sparse/csr_products.h"
#include "platform/sparse/csr_transpose.h"
#include "platform/sparse/direct_solve.h"

namespace fbsystem {

namespace {

// Weight of the smoothness term away from full alpha, and of the data terms.
constexpr float kSmoothBias = 0.003f;
constexpr float kDataStrong = 100.0f;
constexpr float kDataSoft = 0.03f;
constexpr float kDataFloor = 0.01f;
// For alpha bytes divided by 255, "above 0.7" starts at 179 and "below 0.3" ends at 76.
constexpr float kSoftForeground = 0.7f;
constexpr float kSoftBackground = 0.3f;
// The right-hand side's alpha tests compare in double precision.
constexpr double kPinForeground = 0.1;
// In byte terms, foreground targets start at alpha 26 (0.102) and background targets end at 229
// (0.898).
constexpr double kPinBackground = 0.9;

// Both limits belong to the band, while dataWeights tests strictly outside it, so a pixel is
// either below, in or above the band.
inline bool inBand(float a) { return a >= kBandLow && a <= kBandHigh; }

// Column offset (x) and row offset (y) of the neighbour q in direction k.
constexpr int kDx[kDirections] = {1, 0, 1, 1};
// Right, below, below right and above right: half of the eight neighbours, so each pair is met
// once, from one of its ends.
constexpr int kDy[kDirections] = {0, 1, 1, -1};

// qx needs no lower test because no kDx is negative; qy does, for direction 3 on the top row.
inline bool covers(int k, int x, int y, int rows, int cols) {
    const int qx = x + kDx[k];
    const int qy = y + kDy[k];
    return qx < cols && qy >= 0 && qy < rows;
}

void appendEntry(CsrMatrix& m, int column, float value) {
    m.columns.push_back(column);
    m.values.push_back(value);
}

// Appends the 1-based start of the next row. The caller pushes the first 1 itself; closing a first
// row of two entries then appends 3.
void closeRow(CsrMatrix& m) { m.rowStart.push_back(int(m.columns.size()) + 1); }

}  // namespace

// step is the distance between rows in bytes and may include padding. The result has none, so from
// here on pixel (x, y) is at y * cols + x.
std::vector<float> alphaToUnit(const uint8_t* alpha, int step, int rows, int cols) {
    std::vector<float> a(size_t(rows) * size_t(cols));
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = alpha + size_t(y) * size_t(step);
        float* dst = a.data() + size_t(y) * size_t(cols);
        for (int x = 0; x < cols; ++x) dst[x] = float(src[x]) / 255.0f;
    }
    return a;
}

// Returns kDirections planes of n values: entry k * n + p stands for the pair of p and its
// neighbour in direction k. It is 1 when either end is in the band. Pairs that leave the picture
// stay 0, which keeps differenceMatrix from forming a column for a neighbour that does not exist.
std::vector<float> bandMasks(const float* alpha, int rows, int cols) {
    const size_t n = size_t(rows) * size_t(cols);
    std::vector<float> masks(kDirections * n, 0.0f);
    for (int k = 0; k < kDirections; ++k) {
        float* mk = masks.data() + k * n;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                if (!covers(k, x, y, rows, cols)) continue;
                const size_t p = size_t(y) * cols + x;
                const size_t q = size_t(y + kDy[k]) * cols + (x + kDx[k]);
                mk[p] = (inBand(alpha[p]) || inBand(alpha[q])) ? 1.0f : 0.0f;
            }
        }
    }
    return masks;
}

std::vector<float> maskedDifferences(const float* alpha, const float* masks, int rows, int cols) {
    const size_t n = size_t(rows) * size_t(cols);
    std::vector<float> d(kDirections * n, 0.0f);
    for (int k = 0; k < kDirections; ++k) {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                if (!covers(k, x, y, rows, cols)) continue;
                const size_t p = size_t(y) * cols + x;
                const size_t q = size_t(y + kDy[k]) * cols + (x + kDx[k]);
                // Signed, p minus q; smoothnessWeights takes the magnitude.
                d[k * n + p] = (alpha[p] - alpha[q]) * masks[k * n + p];
            }
        }
    }
    return d;
}

void smoothnessWeights(const float* alpha, const float* masks, const float* diffs, int n, Weights& w) {
    w.smoothF.assign(size_t(kDirections) * n, 0.0f);
    w.smoothB.assign(size_t(kDirections) * n, 0.0f);
    for (int k = 0; k < kDirections; ++k) {
        for (int i = 0; i < n; ++i) {
            const size_t e = size_t(k) * n + i;
            const float s = std::sqrt(std::fabs(masks[e] * diffs[e]));
            w.smoothF[e] = s + kSmoothBias * (1.0f - alpha[i]);
            w.smoothB[e] = s - (kSmoothBias * (1.0f - alpha[i]) - kSmoothBias);
        }
    }
}

void dataWeights(const float* alpha, int n, Weights& w) {
    w.dataF.assign(n, 0.0f);
    w.dataB.assign(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        const float a = alpha[i];
        w.dataF[i] = kDataStrong * float(a > kBandHigh) + kDataSoft * a * float(a > kSoftForeground) +
                     kDataFloor * float(a < kBandLow);
        w.dataB[i] = kDataStrong * float(a < kBandLow) + kDataSoft * (1.0f - a) * float(a < kSoftBackground) +
                     kDataFloor * float(a > kBandHigh);
    }
}

// Builds one row per direction and pixel, numbered k * n + p like the masks and the smoothness
// weights, which lets weightedRows scale it row by row. A row with mask 1 takes the value at p
// minus the value at q.
CsrMatrix differenceMatrix(const float* masks, int rows, int cols) {
    const int n = rows * cols;
    CsrMatrix g;
    g.rows = kDirections * n;
    g.cols = n;
    g.rowStart.reserve(size_t(g.rows) + 1);
    g.columns.reserve(size_t(2) * g.rows);
    g.values.reserve(size_t(2) * g.rows);
    g.rowStart.push_back(1);
    for (int k = 0; k < kDirections; ++k) {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                const int p = y * cols + x;
                if (masks[size_t(k) * n + p] == 1.0f) {
                    const int q = (y + kDy[k]) * cols + (x + kDx[k]);
                    // Entries go in by ascending column. In direction 3 the neighbour lies one row
                    // up, so q is below p and comes first.
                    if (q > p) {
                        appendEntry(g, p + 1, 1.0f);
                        appendEntry(g, q + 1, -1.0f);
                    } else {
                        appendEntry(g, q + 1, -1.0f);
                        appendEntry(g, p + 1, 1.0f);
                    }
                } else {
                    // A masked-out pair still gets a row, with a stored zero in column 1; its
                    // smoothness weight then has no effect and the row numbering stays intact.
                    appendEntry(g, 1, 0.0f);
                }
                closeRow(g);
            }
        }
    }
    return g;
}

// nzmax is the room for the result's entries. When info comes back nonzero the arrays keep that
// full size and the result must not be used, so callers test info first.
CsrMatrix product(const CsrMatrix& a, const CsrMatrix& b, int nzmax, int& info) {
    CsrMatrix c;
    c.rows = a.rows;
    c.cols = b.cols;
    c.rowStart.assign(size_t(a.rows) + 1, 1);
    c.columns.assign(size_t(nzmax), 0);
    c.values.assign(size_t(nzmax), 0.0f);
    info = 0;
    kvsparse::scsrmultcsr('N', 0, 0, a.rows, a.cols, b.cols, a.values.data(), a.columns.data(), a.rowStart.data(),
                          b.values.data(), b.columns.data(), b.rowStart.data(), c.values.data(), c.columns.data(),
                          c.rowStart.data(), nzmax, &info);
    if (info == 0) {
        c.columns.resize(size_t(c.stored()));
        c.values.resize(size_t(c.stored()));
    }
    return c;
}

// Multiplies row r of g by weights[r], through a diagonal matrix of g.rows entries. A row of g
// holds at most two entries and scaling adds none, so 2 * g.rows is room enough.
CsrMatrix weightedRows(const float* weights, const CsrMatrix& g, int& info) {
    CsrMatrix d;
    d.rows = d.cols = g.rows;
    d.rowStart.resize(size_t(g.rows) + 1);
    d.columns.resize(size_t(g.rows));
    d.values.assign(weights, weights + g.rows);
    for (int r = 0; r < g.rows; ++r) {
        d.rowStart[r] = r + 1;
        d.columns[r] = r + 1;
    }
    d.rowStart[g.rows] = g.rows + 1;
    return product(d, g, 2 * g.rows, info);
}

// Returns false when a dimension reaches the routine's limit or the routine fails; t may then be
// partly filled.
bool transpose(const CsrMatrix& a, CsrMatrix& t) {
    if (int64_t(a.rows) >= kvsparse::kTransposeMaxDim || int64_t(a.cols) >= kvsparse::kTransposeMaxDim) return false;
    t.rows = a.cols;
    t.cols = a.rows;
    const size_t room = size_t(a.stored()) + size_t(a.cols);
    t.rowStart.assign(size_t(a.cols) + 1, 1);
    t.columns.assign(room, 0);
    t.values.assign(room, 0.0f);
    if (kvsparse::scsrMTranspose(a.values.data(), a.columns.data(), a.rowStart.data(), a.rows, a.cols, t.values.data(),
                                 t.columns.data(), t.rowStart.data()) != 0)
        return false;
    t.columns.resize(size_t(t.stored()));
    t.values.resize(size_t(t.stored()));
    return true;
}

// Stacks 11n rows over 2n unknowns, F in columns 1..n and B in n + 1..2n: n data rows for F, n for
// B, n compositing rows, then 4n smoothness rows for each layer. rightHandSide fills b in the same
// order, so the two must change together.
CsrMatrix systemMatrix(const float* alpha, const Weights& w, const CsrMatrix& smoothF, const CsrMatrix& smoothB) {
    const int n = smoothF.cols;
    CsrMatrix a;
    a.rows = 11 * n;
    a.cols = 2 * n;
    // The 4n covers one entry in each of the 2n data rows and two in each of the n compositing
    // rows.
    const size_t stored = size_t(4) * n + smoothF.stored() + smoothB.stored();
    a.rowStart.reserve(size_t(a.rows) + 1);
    a.columns.reserve(stored);
    a.values.reserve(stored);
    a.rowStart.push_back(1);
    for (int i = 0; i < n; ++i) {
        appendEntry(a, i + 1, w.dataF[i]);
        closeRow(a);
    }
    for (int i = 0; i < n; ++i) {
        appendEntry(a, n + i + 1, w.dataB[i]);
        closeRow(a);
    }
    for (int i = 0; i < n; ++i) {
        appendEntry(a, i + 1, alpha[i]);
        appendEntry(a, n + i + 1, 1.0f - alpha[i]);
        closeRow(a);
    }
    for (int block = 0; block < 2; ++block) {
        const CsrMatrix& s = block == 0 ? smoothF : smoothB;
        const int shift = block == 0 ? 0 : n;
        for (int r = 0; r < s.rows; ++r) {
            // Row starts are 1-based and the vectors 0-based, hence the - 1; shift moves the
            // second block to the B columns.
            for (int e = s.rowStart[r] - 1; e < s.rowStart[r + 1] - 1; ++e)
                appendEntry(a, s.columns[e] + shift, s.values[e]);
            closeRow(a);
        }
    }
    return a;
}

// Channel values stay in 0..255, so the solution comes out on that scale too. Where alpha is at
// most 0.1 the F target is 0, so any F data weight there pulls towards black; the same goes for B
// from 0.9 up. The smoothness rows aim at 0, meaning equal neighbours.
void rightHandSide(const float* alpha, const Weights& w, const float* channel, int n, float* b) {
    for (int i = 0; i < n; ++i) {
        const double a = alpha[i];
        b[i] = w.dataF[i] * channel[i] * float(a > kPinForeground);
        b[n + i] = w.dataB[i] * channel[i] * float(a < kPinBackground);
        b[2 * n + i] = channel[i];
    }
    for (size_t e = size_t(3) * n; e < size_t(11) * n; ++e) b[e] = 0.0f;
}

// Computes the upper triangle of A'A only, as the matrix is symmetric and the solver is set up for
// that. As with product, the result counts only if info is 0.
CsrMatrix normalUpperTriangle(const CsrMatrix& at, const CsrMatrix& a, int& info) {
    CsrMatrix u;
    u.rows = u.cols = at.rows;
    // A row of A holds one or two entries, so A'A holds at most twice A's
    // entries, and its upper triangle at most half of those plus the
    // diagonal.
    const size_t room = size_t(a.stored()) + size_t(at.rows);
    u.rowStart.resize(size_t(u.rows) + 1);
    u.columns.resize(room);
    u.values.resize(room);
    info = 0;
    kvsparse::scsrmultcsrUpper(at.rows, at.cols, at.values.data(), at.columns.data(), at.rowStart.data(),
                               a.values.data(), a.columns.data(), a.rowStart.data(), u.values.data(), u.columns.data(),
                               u.rowStart.data(), int(room), &info);
    if (info == 0) {
        u.columns.resize(size_t(u.stored()));
        u.values.resize(size_t(u.stored()));
    }
    return u;
}

// Adds ridge to the diagonal. In an upper triangle with ascending columns the diagonal can only be
// the first entry of its row; a row that does not store it is left alone.
void addRidge(CsrMatrix& u, float ridge) {
    for (int r = 0; r < u.rows; ++r) {
        const int e = u.rowStart[r] - 1;
        if (e < u.rowStart[r + 1] - 1 && u.columns[e] == r + 1) u.values[e] += ridge;
    }
}

}  // namespace fbsystem

namespace {

const char* const kIncompatibleText = "ERROR - KCFMatt::CompFBExtract - Input data incompatible...";
const char* const kNot8UText = "ERROR - KCFMatt::CompFBExtract - Input image need to be 8U...";
const char* const kTransposeText = "ERROR - KCFMatt::CompFBExtract - scsrMTranspose_m_n_over25bits";
const char* const kSymbolicText = "ERROR -  KCFMatt::CompFBExtract - during symbolic factorization";
const char* const kNumericText = "ERROR -  KCFMatt::CompFBExtract - during numerical factorization";
const char* const kSolutionText = "ERROR -  KCFMatt::CompFBExtract - during solution";

constexpr int kChannels = 3;

// A default cv::Mat passes too, since its type is 0, the same as CV_8UC1; the size test in
// checkInputs turns it away.
bool isPlane8u(const cv::Mat& m) { return m.type() == CV_8UC1 && m.dims <= 2; }

// Sizes are compared too: every plane is read over the first channel's
// rows and columns, so a smaller one would be read out of bounds.
void checkInputs(const std::vector<cv::Mat>& channels, const cv::Mat& alpha) {
    // The channel count is tested before channels[0] is touched. Failures are thrown as const
    // char*, so a handler has to catch that type.
    if (!isPlane8u(alpha) || channels.size() != size_t(kChannels)) throw kIncompatibleText;
    for (const cv::Mat& c : channels)
        if (!isPlane8u(c)) throw kNot8UText;
    const cv::Size size = channels[0].size();
    if (size.width == 0 || size.height == 0 || alpha.size() != size || channels[1].size() != size ||
        channels[2].size() != size)
        throw kIncompatibleText;
    // 11N rows must stay addressable by the transposition (and by int).
    if (int64_t(11) * size.width * size.height >= kvsparse::kTransposeMaxDim) throw kTransposeText;
}

// Reads row by row through ptr, so planes with padded rows work, and keeps the 0..255 scale,
// unlike alphaToUnit.
std::vector<float> planeToFloat(const cv::Mat& plane) {
    std::vector<float> v(plane.total());
    for (int y = 0; y < plane.rows; ++y) {
        const uint8_t* src = plane.ptr<uint8_t>(y);
        float* dst = v.data() + size_t(y) * size_t(plane.cols);
        for (int x = 0; x < plane.cols; ++x) dst[x] = float(src[x]);
    }
    return v;
}

// The symmetric direct solve of U x = y, factorised once (U is the same for
// every channel) and solved per channel. The solver's memory is released
// before any failure is thrown.
class NormalSolver {
public:
    // Keeps a reference to u, which must outlive the solver and stay unchanged, because each phase
    // passes its arrays again.
    explicit NormalSolver(const fbsystem::CsrMatrix& u) : u_(u) {
        std::memset(iparm_, 0, sizeof(iparm_));
        iparm_[0] = 1;   // values supplied
        iparm_[7] = 2;   // at most two refinement steps
        iparm_[9] = 8;   // pivot perturbation 1e-8
        iparm_[27] = 1;  // single precision
    }
    ~NormalSolver() { release(); }
    NormalSolver(const NormalSolver&) = delete;
    NormalSolver& operator=(const NormalSolver&) = delete;

    // Phase 11 is the symbolic and 22 the numerical factorisation; both must succeed before
    // solveChannels runs.
    void factorise() {
        runPhase(11, nullptr, nullptr, kSymbolicText);
        runPhase(22, nullptr, nullptr, kNumericText);
    }

    // Solves the channels at once when no parallel region encloses the
    // call, else one after another; each solve gives the same values either
    // way. The error of each channel's solve goes into errors.
    void solveChannels(std::vector<float>* y, std::vector<float>* x, int* errors) {
        const int workers = omp_in_parallel() ? 1 : std::min(kChannels, omp_get_max_threads());
        // Built on the calling thread before the parallel region, because floating-point control
        // state belongs to each thread; every iteration opens a Scope on it.
        const kvsparse::CallerFloatMode mode;
#pragma omp parallel for schedule(static, 1) num_threads(workers) if (workers > 1)
        for (int c = 0; c < kChannels; ++c) {
            const kvsparse::CallerFloatMode::Scope scope(mode);
            // An exception must not leave an OpenMP region, so a failure is only recorded here and
            // thrown later by failSolution on the calling thread.
            solveOne(y[c].data(), x[c].data(), errors[c]);
        }
    }

    void failSolution() {
        release();
        throw kSolutionText;
    }

private:
    // The factorisation phases pass no vectors, so a dummy float stands in for them.
    void runPhase(int phase, float* b, float* x, const char* failureText) {
        int error = 0;
        float dummy = 0.0f;
        kvsparse::runDirectSolver(handle_, 1, 1, kSymmetricIndefinite, phase, u_.rows, u_.values.data(),
                                  u_.rowStart.data(), u_.columns.data(), nullptr, 1, iparm_, 0, b ? b : &dummy,
                                  x ? x : &dummy, &error);
        if (error != 0) {
            release();
            throw failureText;
        }
    }
    // Phase 33 with a parameter block of its own: the solver reports into it.
    void solveOne(float* b, float* x, int& error) {
        int iparm[kvsparse::kDirectParamCount];
        std::memcpy(iparm, iparm_, sizeof(iparm));
        kvsparse::runDirectSolver(handle_, 1, 1, kSymmetricIndefinite, 33, u_.rows, u_.values.data(),
                                  u_.rowStart.data(), u_.columns.data(), nullptr, 1, iparm, 0, b, x, &error);
    }
    // Phase -1 frees the solver's memory. After a failure it runs once before the throw and again
    // from the destructor, so it has to remain repeatable.
    void release() {
        int error = 0;
        float dummy = 0.0f;
        kvsparse::runDirectSolver(handle_, 1, 1, kSymmetricIndefinite, -1, u_.rows, u_.values.data(),
                                  u_.rowStart.data(), u_.columns.data(), nullptr, 1, iparm_, 0, &dummy, &dummy, &error);
    }

    static constexpr int kSymmetricIndefinite = -2;
    const fbsystem::CsrMatrix& u_;
    kvsparse::DirectSolverHandle handle_;
    int iparm_[kvsparse::kDirectParamCount];
};

// The solution holds n values of F followed by n of B; background selects the second half.
void writeResult(const std::vector<float>& x, int n, bool background, cv::Mat& plane) {
    const float* v = x.data() + (background ? n : 0);
    for (int y = 0; y < plane.rows; ++y) {
        uint8_t* dst = plane.ptr<uint8_t>(y);
        const float* src = v + size_t(y) * size_t(plane.cols);
        for (int c = 0; c < plane.cols; ++c) dst[c] = fbsystem::solvedToByte(src[c]);
    }
}

}  // namespace

// Replaces the channels in place with B when background is nonzero, else with F; alpha is only
// read. Returns 0 on success and 1 when a sparse product reports an error, in which case the
// channels are untouched. Unsuitable input and failures of the transposition or the solver are
// thrown as text.
int KCFMatt::CompFBExtract(std::vector<cv::Mat>& channels, uchar background, const cv::Mat& alpha) {
    using namespace fbsystem;
    checkInputs(channels, alpha);
    const int rows = channels[0].rows;
    const int cols = channels[0].cols;
    const int n = rows * cols;

    std::vector<float> intensity[kChannels];
    for (int c = 0; c < kChannels; ++c) intensity[c] = planeToFloat(channels[c]);
    const std::vector<float> unit = alphaToUnit(alpha.ptr<uint8_t>(0), int(alpha.step[0]), rows, cols);

    const std::vector<float> masks = bandMasks(unit.data(), rows, cols);
    progressStackTick();
    const std::vector<float> diffs = maskedDifferences(unit.data(), masks.data(), rows, cols);
    progressStackTick();
    Weights w;
    smoothnessWeights(unit.data(), masks.data(), diffs.data(), n, w);
    dataWeights(unit.data(), n, w);
    progressStackTick();

    // The block frees the difference and smoothness matrices as soon as their entries are in a,
    // before the large products below.
    CsrMatrix a;
    {
        const CsrMatrix g = differenceMatrix(masks.data(), rows, cols);
        progressStackTick();
        int info = 0;
        const CsrMatrix smoothF = weightedRows(w.smoothF.data(), g, info);
        if (info != 0) return 1;
        const CsrMatrix smoothB = weightedRows(w.smoothB.data(), g, info);
        if (info != 0) return 1;
        a = systemMatrix(unit.data(), w, smoothF, smoothB);
    }
    progressStackTick();

    // The right-hand sides and A'y of every channel first, then one
    // factorisation and the three solves at once. Channels are written in
    // order; a failed solve leaves its channel and those after it as they
    // were.
    std::vector<float> b(size_t(11) * n);
    // b is overwritten for each channel, so what the solves need is kept here as A'b, 2n values
    // per channel.
    std::vector<float> y[kChannels];
    CsrMatrix at, u;
    std::unique_ptr<NormalSolver> solver;
    for (int c = 0; c < kChannels; ++c) {
        rightHandSide(unit.data(), w, intensity[c].data(), n, b.data());
        progressStackTick();

        // Neither A nor A'A involves the channel, so the first pass builds them for all three.
        if (c == 0) {
            if (!transpose(a, at)) throw kTransposeText;
            int info = 0;
            u = normalUpperTriangle(at, a, info);
            if (info != 0) return 1;
            addRidge(u, kRidge);
        }
        y[c].resize(size_t(2) * n);
        kvsparse::scsrgemv('N', at.rows, at.values.data(), at.rowStart.data(), at.columns.data(), b.data(),
                           y[c].data());
        progressStackTick();
        progressStackTick();  // the upper triangle, built once for all channels

        if (c == 0) {
            // u is declared before solver, so it is destroyed after it on every way out, including
            // a throw.
            solver = std::make_unique<NormalSolver>(u);
            solver->factorise();
        }
    }
    std::vector<float> x[kChannels];
    for (std::vector<float>& v : x) v.assign(size_t(2) * n, 0.0f);
    int errors[kChannels] = {};
    solver->solveChannels(y, x, errors);
    for (int c = 0; c < kChannels; ++c) {
        // If the second channel fails, the first has already been overwritten with its result.
        if (errors[c] != 0) solver->failSolution();
        writeResult(x[c], n, background != 0, channels[c]);
    }
    solver.reset();
    // A successful run ticks 15 times: five before the channel loop, three per channel and this
    // one.
    progressStackTick();
    return 0;
}
