// The partitioned factor against CHOLMOD's factor of the whole system, on
// systems shaped like the engine's: pixels coupled to their 5 x 5
// neighbourhood, in a band (thin, splits into cross-sections), a block
// (wide separators), or pieces with nothing between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/sparse/direct_factor.h"
#include "platform/sparse/partition_tree.h"
#include "platform/sparse/sparse_threads.h"
#include "sparse_test_util.h"

using namespace kvsparse;

namespace {

enum class Shape { Band, Block, TwoPieces };

// The matrix is kept as its lower triangle in compressed columns, the diagonal first in each
// column. lower.n counts just the pixels inside the shape, so it can be smaller than width *
// height.
struct PixelSystem {
    LowerCsc lower;
    int width = 0, height = 0;
};

bool inShape(Shape shape, int x, int y, int w, int h) {
    switch (shape) {
    // The band is 11 rows thick around a centre line that waves along x. At x = 0 with h = 40 the
    // centre is row 20, so rows 15 to 25 are inside.
    case Shape::Band: return std::abs(y - h / 2 - int(6.0 * std::sin(x * 0.05))) < 6;
    case Shape::Block: return true;
    // The gap is seven columns wide: for w = 120, columns 57 to 63 are left out. Couplings reach
    // two columns at most, so none crosses it.
    case Shape::TwoPieces: return x < w / 2 - 3 || x > w / 2 + 3;
    }
    return false;
}

// A Laplacian with random positive weights over the shape's pixels plus a
// small diagonal (the known pixels' pull), shifted by `diagonalShift`.
PixelSystem pixelSystem(Shape shape, int w, int h, double diagonalShift, unsigned seed) {
    // Unknowns are numbered row by row over the pixels inside the shape; -1 marks a pixel outside
    // it.
    std::vector<int> index(size_t(w) * h, -1);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inShape(shape, x, y, w, h)) index[size_t(y) * w + x] = n++;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> weight(0.1, 1.0);
    std::vector<std::vector<std::pair<int, double>>> columns(static_cast<size_t>(n));
    std::vector<double> diagonal(size_t(n), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = index[size_t(y) * w + x];
            if (i < 0) continue;
            // Only the later half of the 5 x 5 neighbourhood is visited: two pixels to the right
            // and five in each of the two rows below. Each pair of pixels is therefore met once
            // and draws one random weight.
            for (int dy = 0; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    if (dy == 0 && dx <= 0) continue;
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || xx >= w || yy >= h) continue;
                    const int j = index[size_t(yy) * w + xx];
                    if (j < 0) continue;
                    const double v = weight(rng);
                    // The smaller index is the column and the larger the row, which keeps the
                    // entry in the lower triangle.
                    columns[size_t(std::min(i, j))].emplace_back(std::max(i, j), -v);
                    // The weight goes on both diagonals, so every full row sums to zero until the
                    // extra diagonal is added below. That extra is what makes the unshifted system
                    // positive definite.
                    diagonal[size_t(i)] += v;
                    diagonal[size_t(j)] += v;
                }
        }
    PixelSystem s;
    s.width = w;
    s.height = h;
    s.lower.n = n;
    s.lower.colStart.push_back(0);
    for (int j = 0; j < n; ++j) {
        auto& col = columns[size_t(j)];
        std::sort(col.begin(), col.end());
        // The diagonal opens the column, before its larger row indices. The breakdown test relies
        // on this when it reaches a diagonal through colStart.
        s.lower.rowIndex.push_back(j);
        // Unknowns 0, 97, 194 and so on get an extra 1.0, the others just 1e-3, so the system is
        // only weakly anchored between them.
        s.lower.values.push_back(diagonal[size_t(j)] + 1e-3 + (j % 97 == 0 ? 1.0 : 0.0) + diagonalShift);
        for (auto [row, v] : col) {
            s.lower.rowIndex.push_back(row);
            s.lower.values.push_back(v);
        }
        s.lower.colStart.push_back(int(s.lower.rowIndex.size()));
    }
    return s;
}

// Parts of 1,000 unknowns: the test systems split three levels deep.
constexpr int kTestPart = 1000;

std::unique_ptr<DirectFactor> partitioned() { return makePartitionedFactor(makeCholmodFactor, kTestPart); }

// Factorises as the kit's phases do: a breakdown is retried with the
// diagonal shifted.
int factoriseAsThePhases(DirectFactor& f) {
    // Only a zero pivot earns the second attempt, with 1e-6 as the shift; another error is
    // returned as it is. The analysis is not repeated.
    int err = f.factorise(f.matrix, 0.0);
    if (err == kDirectZeroPivot) err = f.factorise(f.matrix, 1e-8 * 100.0);
    return err;
}

// The matrix is copied into the factor first, and the phases then read that copy. The checks are
// EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
std::vector<double> solveWith(DirectFactor& f, const LowerCsc& a, const std::vector<double>& b) {
    f.matrix = a;
    EXPECT_EQ(f.analyse(f.matrix), kDirectOk);
    EXPECT_EQ(factoriseAsThePhases(f), kDirectOk);
    std::vector<double> x(b.size());
    EXPECT_EQ(f.solve(b.data(), x.data()), kDirectOk);
    return x;
}

std::vector<double> rhsFor(int n) {
    std::vector<double> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[size_t(i)] = std::sin(0.37 * i) + 0.5;
    return b;
}

// Largest absolute error over the largest reference entry, so small entries are not judged by
// their own size. The reference must not be all zeros and must be at least as long as x.
double largestRelativeDifference(const std::vector<double>& x, const std::vector<double>& reference) {
    double diff = 0.0, scale = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        diff = std::max(diff, std::fabs(x[i] - reference[i]));
        scale = std::max(scale, std::fabs(reference[i]));
    }
    return diff / scale;
}

struct ShapeCase {
    const char* name;
    Shape shape;
    int width, height;
};

class PartitionedFactor : public ::testing::TestWithParam<ShapeCase> {};

}  // namespace

TEST_P(PartitionedFactor, SplitsIntoPartsEachVariableOnceAndEveryCouplingInsideOrOnTheBoundary) {
    const ShapeCase& c = GetParam();
    const PixelSystem s = pixelSystem(c.shape, c.width, c.height, 0.0, 7);
    const SymmetricGraph g = symmetricGraph(s.lower);
    const std::vector<PartNode> nodes = bisectNested(g, 3);
    ASSERT_GE(nodes.size(), 3u);
    // The root comes last in the list and is marked by parent -1.
    EXPECT_EQ(nodes.back().parent, -1);
    std::vector<int> owner(size_t(g.n), -1);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int v : nodes[i].pivots) {
            ASSERT_EQ(owner[size_t(v)], -1) << "variable " << v << " in two parts";
            owner[size_t(v)] = int(i);
        }
    EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);
    // The walk starts at the node's parent, so a node is not its own ancestor. A boundary variable
    // that is also a pivot of the same node therefore fails the check.
    auto isAncestor = [&](int a, int node) {
        for (node = nodes[size_t(node)].parent; node >= 0; node = nodes[size_t(node)].parent)
            if (node == a) return true;
        return false;
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::set<int> boundary(nodes[i].boundary.begin(), nodes[i].boundary.end());
        for (int v : boundary) EXPECT_TRUE(isAncestor(owner[size_t(v)], int(i)));
        // A leaf's pivots may couple only to each other or to its boundary; separators are skipped
        // because they couple down into the parts below them.
        if (!nodes[i].isLeaf()) continue;
        for (int v : nodes[i].pivots)
            for (int e = g.start[size_t(v)]; e < g.start[size_t(v) + 1]; ++e) {
                const int w = g.neighbour[size_t(e)];
                EXPECT_TRUE(owner[size_t(w)] == int(i) || boundary.count(w)) << "leaf " << i << " couples to " << w;
            }
    }
}

TEST_P(PartitionedFactor, SolvesAsTheWholeFactorDoesWithAnyNumberOfWorkers) {
    const ShapeCase& c = GetParam();
    const PixelSystem s = pixelSystem(c.shape, c.width, c.height, 0.0, 11);
    const std::vector<double> b = rhsFor(s.lower.n);
    const std::vector<double> whole = solveWith(*makeCholmodFactor(), s.lower, b);
    std::vector<double> byWorkers[2];
    for (int workers : {1, 4}) {
        WorkerCount threads(workers);
        // The comparison used as an index puts one worker's result in slot 0 and four workers' in
        // slot 1.
        byWorkers[workers == 4] = solveWith(*partitioned(), s.lower, b);
    }
    // The two factors may round differently, so a tolerance applies here, while the results for
    // different worker counts must be equal to the last bit.
    EXPECT_LT(largestRelativeDifference(byWorkers[0], whole), 1e-9);
    EXPECT_EQ(byWorkers[0], byWorkers[1]) << "the result depends on the number of workers";
}

TEST_P(PartitionedFactor, ConcurrentSolvesOnOneFactorMatchLoneSolves) {
    const ShapeCase& c = GetParam();
    const PixelSystem s = pixelSystem(c.shape, c.width, c.height, 0.0, 13);
    WorkerCount threads(4);
    auto f = partitioned();
    f->matrix = s.lower;
    ASSERT_EQ(f->analyse(f->matrix), kDirectOk);
    ASSERT_EQ(f->factorise(f->matrix, 0.0), kDirectOk);
    const int n = s.lower.n;
    std::vector<std::vector<double>> rhs(4, rhsFor(n)), lone(4), together(4, std::vector<double>(size_t(n)));
    for (int k = 0; k < 4; ++k) {
        // Each right-hand side is scaled by 1 to 4, so a solve that picked up another thread's
        // data would give a visibly different answer.
        for (double& v : rhs[size_t(k)]) v *= k + 1;
        lone[size_t(k)].resize(size_t(n));
        ASSERT_EQ(f->solve(rhs[size_t(k)].data(), lone[size_t(k)].data()), kDirectOk);
    }
    std::vector<std::thread> solvers;
    // The threads share the factor but each writes its own output vector, and the comparison waits
    // until all have joined.
    for (int k = 0; k < 4; ++k)
        solvers.emplace_back([&, k] { f->solve(rhs[size_t(k)].data(), together[size_t(k)].data()); });
    for (auto& t : solvers) t.join();
    EXPECT_EQ(together, lone);
}

// The sizes give 9,900 unknowns for the band (900 columns of 11), 8,100 for the block and 6,780
// for the two pieces (113 columns of 60), each several times kTestPart.
INSTANTIATE_TEST_SUITE_P(Shapes, PartitionedFactor,
                         ::testing::Values(ShapeCase{"band", Shape::Band, 900, 40},
                                           ShapeCase{"block", Shape::Block, 90, 90},
                                           ShapeCase{"two_pieces", Shape::TwoPieces, 120, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// A part that breaks down (the system is indefinite) hands the system to
// the whole factor: shift, then LDL', exactly as CHOLMOD alone does.
TEST(PartitionedFactorBreakdown, IndefiniteSystemSolvesAsWithCholmodAlone) {
    PixelSystem s = pixelSystem(Shape::Band, 900, 40, 0.0, 17);
    // A strongly negative diagonal in the first part.
    s.lower.values[size_t(s.lower.colStart[5])] = -50.0;
    const std::vector<double> b = rhsFor(s.lower.n);
    WorkerCount threads(4);
    // Exact equality is asked for: an answer that is merely close would mean the fallback took
    // another path than CHOLMOD alone.
    EXPECT_EQ(solveWith(*partitioned(), s.lower, b), solveWith(*makeCholmodFactor(), s.lower, b));
}
