// The colour solve of one cell: normal equations of the 11N x 2N system,
// formed with sparse products, solved by the kit's direct solver once per
// channel.
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "legacy/fbsolve/fb_colour_system.h"
#include "legacy/fbsolve/kv_result_code.h"
#include "legacy/fbsolve/test_seams.h"
#include "platform/sparse/direct_solve.h"

namespace {

using fbsolve::SparseRows;

// Returned by solveFBColours() as an ordinary value, unlike the other failures, which are thrown.
constexpr int kProductFailed = 10;
constexpr int kMinSide = 3;
// 11N rows must stay below 2^25.
constexpr int64_t kMaxSystemRows = int64_t(1) << 25;
constexpr int kMatrixType = -2;
// A complete solve ticks 15 times: 5 for setup, 3 for each of the three channels and 1 at the end.
constexpr int kSetupSteps = 5;
constexpr int kStepsPerChannel = 3;

// Counts down over products: 1 fails the next one, 2 lets one pass and fails the one after, and 0
// is off.
std::atomic<int> g_failProduct{0};

void progressSteps(int n) {
    for (int i = 0; i < n; ++i) progressStackTick();
}

// The products of the platform report failure by running out of memory;
// tests make one fail on purpose.
template <typename Product>
bool runProduct(Product product) {
    const int failing = g_failProduct.load();
    if (failing > 0) {
        g_failProduct.store(failing - 1);
        if (failing == 1) return false;
    }
    try {
        // Only running out of memory is turned into false; other exceptions pass through to the
        // caller.
        product();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The upper triangle of the normal matrix in one-based rows; a row whose
// only entry is a stored 0 becomes a 0 on the diagonal.
struct UpperRows {
    std::vector<float> values;
    std::vector<int> rowStart, columns;
};

// Keeps entries on or right of the diagonal, which is enough because the normal matrix is
// symmetric. The rows 4 1 and 1 3 give values 4 1 3, columns 1 2 2 and rowStart 1 3 4. The input
// must be compressed, since a row's end is read from the start of the next.
UpperRows upperTriangle(const SparseRows& c) {
    UpperRows u;
    u.rowStart.reserve(size_t(c.rows()) + 1);
    u.rowStart.push_back(1);
    for (int r = 0; r < c.rows(); ++r) {
        const int begin = c.outerIndexPtr()[r], end = c.outerIndexPtr()[r + 1];
        if (end - begin == 1 && c.valuePtr()[begin] == 0.0f) {
            u.values.push_back(0.0f);
            u.columns.push_back(r + 1);
        } else {
            for (SparseRows::InnerIterator e(c, r); e; ++e)
                if (e.col() >= r) {
                    u.values.push_back(e.value());
                    u.columns.push_back(e.col() + 1);
                }
        }
        // One-based position where the next row begins; the last one closes the final row, so
        // there is one more start than rows.
        u.rowStart.push_back(int(u.values.size()) + 1);
    }
    return u;
}

// Phases 11 and 22 once, 33 per channel, -1 when it goes; a failed phase
// releases the solver and throws its code (the library never ends its host).
class DirectSolve {
public:
    explicit DirectSolve(const UpperRows& u) : u_(u), n_(int(u.rowStart.size()) - 1) {
        iparm_[0] = 1;
        iparm_[6] = 16;
        iparm_[7] = 2;
        iparm_[9] = 8;
        iparm_[27] = 1;
        phase(11, &dummy_, &dummy_, 121);
        // Phase 22 builds on the result of phase 11 in the same handle, and solve() needs both, so
        // this order is fixed.
        phase(22, &dummy_, &dummy_, 122);
    }
    ~DirectSolve() { release(); }
    DirectSolve(const DirectSolve&) = delete;
    DirectSolve& operator=(const DirectSolve&) = delete;

    // Solves for one right-hand side y and puts the result in z; both must hold n_ values. The
    // work of phases 11 and 22 is reused for each channel.
    void solve(std::vector<float>& y, std::vector<float>& z) {
        iparm_[7] = 2;
        phase(33, y.data(), z.data(), 123);
    }

private:
    void phase(int number, float* b, float* x, int thrown) {
        int error = 0;
        kvsparse::runDirectSolver(pt_, 1, 1, kMatrixType, number, n_, u_.values.data(), u_.rowStart.data(),
                                  u_.columns.data(), nullptr, 1, iparm_, 0, b, x, &error);
        if (error != kvsparse::kDirectOk) {
            // Released here because a throw from the constructor means the destructor does not
            // run.
            release();
            throw int(thrown);
        }
    }
    void release() {
        int ignored = 0;
        kvsparse::runDirectSolver(pt_, 1, 1, kMatrixType, -1, n_, u_.values.data(), u_.rowStart.data(),
                                  u_.columns.data(), nullptr, 1, iparm_, 0, &dummy_, &dummy_, &ignored);
    }
    // Held by reference, so the triangle must outlive the solver.
    const UpperRows& u_;
    int n_;
    kvsparse::DirectSolverHandle pt_;
    int iparm_[kvsparse::kDirectParamCount] = {};
    // Stands in for the right-hand side and solution in the phases that are given neither.
    float dummy_ = 0.0f;
};

uchar toByte(float v) {
    if (!(v <= 255.0f)) return 255;  // above 255, or not a number
    if (v < 0.0f) return 0;
    // Drops the fraction, so 12.9 becomes 12.
    return uchar(int(v));
}

}  // namespace

void injectFbProductFailureForTesting(int product) { g_failProduct.store(product); }

// Replaces the colours in the three planes with the estimated background or foreground, chosen by
// the flag. Returns 0, or 10 when a product fails; a cell of unsuitable size throws a KVRC code
// and a solver failure throws 121, 122 or 123.
int KCFMatt::solveFBColours(GIMG<uchar>* const planes[3], bool background, GIMG<uchar>* alpha) {
    const int w = planes[0]->roiWidth, h = planes[0]->roiHeight;
    // Multiplied in 64 bits so that the size limit below is tested on the true pixel count.
    const int64_t n64 = int64_t(w) * int64_t(h);
    if (w < kMinSide || h < kMinSide) {
        progressStackTick();
        throw KvBase::KVRC_CELL_TOO_SMALL;
    }
    // Allows up to 3050402 pixels, since 11 * 3050402 = 33554422 is just under 2^25. Past this
    // check, n and all row numbers fit an int.
    if (11 * n64 >= kMaxSystemRows) throw KvBase::KVRC_SYSTEM_TOO_LARGE;
    const int n = int(n64);

    fbsolve::CellAlpha a{w, h, std::vector<float>(size_t(n))};
    std::vector<float> colour[3];
    for (auto& c : colour) c.resize(size_t(n));
    for (int y = 0; y < h; ++y) {
        const uchar* ar = alpha->roiRow(y);
        for (int x = 0; x < w; ++x) {
            a.a[size_t(y) * w + x] = float(ar[x]) / 255.0f;
            // The colours are copied out first because the planes are overwritten with results
            // later.
            for (int c = 0; c < 3; ++c) colour[c][size_t(y) * w + x] = float(planes[c]->roiRow(y)[x]);
        }
    }
    SparseRows m, normal, transposed;
    if (!runProduct([&] { m = fbsolve::systemMatrix(a); })) return kProductFailed;
    progressSteps(kSetupSteps);
    if (!runProduct([&] {
            // The transpose is stored since each channel's right-hand side needs it again.
            transposed = m.transpose();
            normal = transposed * m;
        }))
        return kProductFailed;
    // upperTriangle() reads the raw row starts, which mark row ends only in compressed form.
    normal.makeCompressed();
    const UpperRows upper = upperTriangle(normal);
    // All channels share the matrix, so the costly phases run once, before the loop.
    DirectSolve solver(upper);

    std::vector<float> y(size_t(2) * n), z(size_t(2) * n);
    for (int c = 0; c < 3; ++c) {
        const std::vector<float> b = fbsolve::rightHandSide(a, colour[c]);
        progressStackTick();
        Eigen::Map<const Eigen::VectorXf> bv(b.data(), Eigen::Index(b.size()));
        // Multiplying by the transpose reduces the 11N targets to the 2N right-hand side of the
        // normal equations.
        Eigen::Map<Eigen::VectorXf>(y.data(), Eigen::Index(y.size())) = transposed * bv;
        progressSteps(kStepsPerChannel - 1);
        solver.solve(y, z);
        // The solution holds F in its first n values and B in the next n.
        const float* estimate = z.data() + (background ? n : 0);
        // The one-pixel rim has no smoothness rows of its own and keeps its input colours; a 3 x 3
        // cell changes only its centre.
        for (int yy = 1; yy < h - 1; ++yy) {
            uchar* row = planes[c]->roiRow(yy);
            for (int x = 1; x < w - 1; ++x) row[x] = toByte(estimate[size_t(yy) * w + x]);
        }
    }
    progressStackTick();
    return 0;
}
