/*
 * Checks the sparse transpose and the sparse products on one-based CSR arrays. Small matrices are
 * built dense, converted to CSR, and the results compared with slow dense or bucketed references.
 * Large random ones are multiplied with one worker and with several, and the outputs compared bit
 * for bit, because the row split must not change any sum. Output arrays are often filled with -7
 * before a call, so that entries a routine should leave alone can be told from written ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/sparse/csr_products.h"
#include "platform/sparse/csr_transpose.h"
#include "platform/sparse/sparse_threads.h"
#include "sparse_test_util.h"

using namespace kvsparse;

namespace {

// Reference: the transpose as the dense matrix read column by column, with
// the placeholder 0.0 at column 1 for an empty output row.
Csr slowTranspose(const Csr& a) {
    // One bucket per column of A. Rows are visited in ascending order, so each bucket comes out
    // sorted by row number without a sort. Column indices are used unchecked, so A must be well
    // formed.
    std::vector<std::vector<std::pair<int, float>>> rows(size_t(a.cols));
    for (int i = 0; i < a.rows; ++i)
        for (int e = a.rowStart[size_t(i)] - 1; e < a.rowStart[size_t(i) + 1] - 1; ++e)
            rows[size_t(a.columns[size_t(e)]) - 1].push_back({i + 1, a.values[size_t(e)]});
    Csr t;
    t.rows = a.cols;
    t.cols = a.rows;
    t.rowStart.push_back(1);
    for (auto& r : rows) {
        // The placeholder counts as an element, so row starts of the transpose rise by at least 1
        // per row even where A has an empty column.
        if (r.empty()) r.push_back({1, 0.0f});
        for (auto& [c, v] : r) {
            t.columns.push_back(c);
            t.values.push_back(v);
        }
        t.rowStart.push_back(int(t.values.size()) + 1);
    }
    return t;
}

struct Transposed {
    int rc;
    std::vector<float> values;
    std::vector<int> columns, rowStart;
};

// Runs the routine under test on arrays filled with -7 and returns its code with the whole arrays,
// including the part past the last element.
Transposed transpose(const Csr& a) {
    Transposed t;
    // Enough for every element of A plus one placeholder for each column, should all of them be
    // empty.
    const size_t room = a.values.size() + size_t(a.cols) + 1;
    t.values.assign(room, -7.0f);
    t.columns.assign(room, -7);
    t.rowStart.assign(size_t(a.cols) + 1, -7);
    t.rc = scsrMTranspose(a.values.data(), a.columns.data(), a.rowStart.data(), a.rows, a.cols, t.values.data(),
                          t.columns.data(), t.rowStart.data());
    return t;
}

}  // namespace

TEST(CsrTranspose, MatchesReferenceOverShapes) {
    struct Case {
        int rows, cols;
        // Density 1.0 keeps every element and 0.0 keeps none, so the last shape is a transpose
        // made of 60 placeholders alone.
        double density;
    } cases[] = {{1, 1, 1.0}, {5, 3, 0.5}, {3, 9, 0.3}, {40, 17, 0.1}, {17, 40, 0.05}, {60, 60, 0.0}};
    uint32_t seed = 3;
    for (const auto& c : cases) {
        const Csr a = csrFromDense(randomSparseDense(c.rows, c.cols, c.density, seed++), c.rows, c.cols);
        const Csr want = slowTranspose(a);
        const Transposed got = transpose(a);
        ASSERT_EQ(got.rc, 0);
        EXPECT_EQ(got.rowStart, want.rowStart) << c.rows << "x" << c.cols;
        // The returned arrays have spare room, so only the entries the reference holds are
        // compared.
        const size_t count = want.values.size();
        EXPECT_EQ(std::vector<int>(got.columns.begin(), got.columns.begin() + long(count)), want.columns);
        EXPECT_EQ(std::vector<float>(got.values.begin(), got.values.begin() + long(count)), want.values);
    }
}

TEST(CsrTranspose, EmptyColumnsBecomeOneZeroAtColumnOne) {
    // Column 2 holds nothing.
    const Csr a = csrFromDense({1, 0, 2, 3, 0, 4}, 2, 3);
    const Transposed t = transpose(a);
    ASSERT_EQ(t.rc, 0);
    // Column 1 holds two elements, column 2 its placeholder and column 3 two more, so the starts
    // are 1, 3, 4, 6 and the placeholder sits at index 2.
    EXPECT_EQ(std::vector<int>(t.rowStart.begin(), t.rowStart.end()), (std::vector<int>{1, 3, 4, 6}));
    EXPECT_EQ(t.columns[2], 1);
    EXPECT_EQ(t.values[2], 0.0f);

    // Four rows without elements: all five row starts are 1 and the value and column vectors are
    // empty. Each of the three output rows still receives its placeholder.
    Csr none;
    none.rows = 4;
    none.cols = 3;
    none.rowStart.assign(5, 1);
    const Transposed e = transpose(none);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(e.rowStart, (std::vector<int>{1, 2, 3, 4}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.columns[size_t(i)], 1);
        EXPECT_EQ(e.values[size_t(i)], 0.0f);
    }
}

TEST(CsrTranspose, SizeLimitAtTwentyFiveBits) {
    // Rows without elements cost only their row starts.
    const int justBelow = kTransposeMaxDim - 1;
    // All starts equal to 1 describe rows without elements, so the value and column pointers can
    // be null. The single output row then holds one placeholder and its starts are 1 and 2.
    std::vector<int> rowStart(size_t(justBelow) + 1, 1);
    float tValues[2] = {-7.0f, -7.0f};
    int tColumns[2] = {-7, -7};
    int tRowStart[2] = {-7, -7};
    EXPECT_EQ(scsrMTranspose(nullptr, nullptr, rowStart.data(), justBelow, 1, tValues, tColumns, tRowStart), 0);
    EXPECT_EQ(tRowStart[0], 1);
    EXPECT_EQ(tRowStart[1], 2);

    // One more start makes the array long enough for kTransposeMaxDim rows, so the refusal comes
    // from the limit itself, which is exclusive.
    rowStart.push_back(1);
    int untouched[2] = {-7, -7};
    EXPECT_EQ(scsrMTranspose(nullptr, nullptr, rowStart.data(), kTransposeMaxDim, 1, tValues, tColumns, untouched), -1);
    EXPECT_EQ(untouched[0], -7);
    // Here the column count is at the limit. The output arrays have two entries each, so the
    // refusal has to come before anything is written per column.
    EXPECT_EQ(scsrMTranspose(nullptr, nullptr, rowStart.data(), 1, kTransposeMaxDim, tValues, tColumns, untouched), -1);
    EXPECT_EQ(untouched[0], -7);
}

TEST(CsrTranspose, RowsBeyondTenMillionKeepTheirNumbers) {
    // A packed column*10^7+row key would decode these rows wrongly.
    const int m = 10000005;
    std::vector<int> rowStart(size_t(m) + 1, 1);
    const float values[3] = {1.5f, 2.5f, 3.5f};
    const int columns[3] = {2, 1, 2};
    // Rows 10,000,001 and 10,000,003 (one-based) hold the elements.
    for (int i = 10000001; i <= m; ++i) rowStart[size_t(i)] = i >= 10000003 ? 4 : 2;
    float tValues[3];
    int tColumns[3], tRowStart[3];
    ASSERT_EQ(scsrMTranspose(values, columns, rowStart.data(), m, 2, tValues, tColumns, tRowStart), 0);
    // Column 1 is used once, by the value 2.5, and column 2 twice, by 1.5 and 3.5, so the starts
    // are 1, 2, 4 and the row numbers within column 2 ascend.
    EXPECT_EQ(std::vector<int>(tRowStart, tRowStart + 3), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(tColumns[0], 10000003);
    EXPECT_EQ(tValues[0], 2.5f);
    EXPECT_EQ(tColumns[1], 10000001);
    EXPECT_EQ(tColumns[2], 10000003);
    EXPECT_EQ(tValues[2], 3.5f);
}

TEST(CsrTranspose, MalformedColumnIsRejectedUntouched) {
    const float values[1] = {1.0f};
    const int columns[1] = {4};  // beyond n = 3
    const int rowStart[2] = {1, 2};
    float tValues[4] = {-7, -7, -7, -7};
    int tColumns[4] = {-7, -7, -7, -7}, tRowStart[4] = {-7, -7, -7, -7};
    // The untouched first row start shows that the bad index is found before the row starts are
    // written.
    EXPECT_EQ(scsrMTranspose(values, columns, rowStart, 1, 3, tValues, tColumns, tRowStart), -1);
    EXPECT_EQ(tRowStart[0], -7);
}

TEST(CsrProducts, GemvBothWaysMatchesDense) {
    // The product takes a single size, so the matrix is square and x and y have the same length
    // both ways.
    const int m = 23, n = 23;
    const auto dense = randomSparseDense(m, n, 0.2, 11);
    const Csr a = csrFromDense(dense, m, n);
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = float(i % 7) - 2.5f;
    std::vector<float> y(static_cast<size_t>(m)), yt(static_cast<size_t>(m));
    scsrgemv('N', m, a.values.data(), a.rowStart.data(), a.columns.data(), x.data(), y.data());
    scsrgemv('T', m, a.values.data(), a.rowStart.data(), a.columns.data(), x.data(), yt.data());
    for (int i = 0; i < m; ++i) {
        double s = 0.0, st = 0.0;
        for (int j = 0; j < n; ++j) {
            s += dense[size_t(i) * n + j] * x[size_t(j)];
            // The transposed reference swaps the two indices of the dense matrix and uses the same
            // x.
            st += dense[size_t(j) * n + i] * x[size_t(j)];
        }
        EXPECT_NEAR(y[size_t(i)], s, 1e-4);
        EXPECT_NEAR(yt[size_t(i)], st, 1e-4);
    }
}

TEST(CsrProducts, SymmetricUpperProductAndDiagonalSolve) {
    const int side = 5, n = side * side;
    const auto dense = gridSpd(side, 0.5);
    // Only the diagonal and what lies right of it are stored. The product has to apply each
    // off-diagonal element twice, once for its own row and once mirrored, to match the full dense
    // matrix.
    const Csr upper = csrFromDense(dense, n, n, true);
    // The entries are small multiples of a half, so the detour through float loses nothing and the
    // 1e-12 tolerance holds.
    std::vector<double> values(upper.values.begin(), upper.values.end());
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), z(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = std::sin(double(i));
    dcsrsymv('u', n, values.data(), upper.rowStart.data(), upper.columns.data(), x.data(), y.data());
    const auto want = denseTimes(dense, n, x);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(y[size_t(i)], want[size_t(i)], 1e-12);

    // Each x is scaled by 2 and divided by its row's diagonal; the off-diagonal elements of the
    // matrix play no part.
    dcsrDiagSolve(n, 2.0, values.data(), upper.rowStart.data(), upper.columns.data(), x.data(), z.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(z[size_t(i)], 2.0 * x[size_t(i)] / dense[size_t(i) * n + i], 1e-12);
}

TEST(CsrProducts, StructuralProductKeepsZerosAndMatchesDense) {
    struct Case {
        int m, n, k;
    } cases[] = {{4, 4, 3}, {12, 7, 9}, {1, 5, 1}};
    uint32_t seed = 21;
    for (const auto& c : cases) {
        const auto da = randomSparseDense(c.m, c.n, 0.4, seed++);
        auto db = randomSparseDense(c.n, c.k, 0.4, seed++);
        const Csr a = csrFromDense(da, c.m, c.n);
        Csr b = csrFromDense(db, c.n, c.k);
        // An explicit zero in every row of B at column 1, as the colour
        // system stores its empty rows.
        Csr bz;
        bz.rows = c.n;
        bz.cols = c.k;
        bz.rowStart.push_back(1);
        for (int r = 0; r < c.n; ++r) {
            // The zero is put in front only when the row does not already start at column 1, so
            // columns stay ascending and free of duplicates. db is left as it is, because a stored
            // zero adds nothing to the dense sums.
            bool hasFirst = db[size_t(r) * c.k] != 0.0;
            if (!hasFirst) {
                bz.values.push_back(0.0f);
                bz.columns.push_back(1);
            }
            for (int e = b.rowStart[size_t(r)] - 1; e < b.rowStart[size_t(r) + 1] - 1; ++e) {
                bz.values.push_back(b.values[size_t(e)]);
                bz.columns.push_back(b.columns[size_t(e)]);
            }
            bz.rowStart.push_back(int(bz.values.size()) + 1);
        }
        // A product can hold at most m * k elements, so lack of room cannot be the cause of a
        // failure here.
        const int nzmax = c.m * c.k;
        std::vector<float> cv(static_cast<size_t>(nzmax));
        std::vector<int> jc(static_cast<size_t>(nzmax)), ic(size_t(c.m) + 1);
        int info = -9;
        // With 0 as the second argument a single call produces the row starts, columns and values
        // together.
        scsrmultcsr('N', 0, 0, c.m, c.n, c.k, a.values.data(), a.columns.data(), a.rowStart.data(), bz.values.data(),
                    bz.columns.data(), bz.rowStart.data(), cv.data(), jc.data(), ic.data(), nzmax, &info);
        ASSERT_EQ(info, 0);
        for (int i = 0; i < c.m; ++i) {
            // Every row of A with an element reaches column 1 through B's zeros.
            const bool rowHasElements = a.rowStart[size_t(i) + 1] > a.rowStart[size_t(i)];
            const int b0 = ic[size_t(i)] - 1, e0 = ic[size_t(i) + 1] - 1;
            if (rowHasElements) {
                ASSERT_LT(b0, e0);
                EXPECT_EQ(jc[size_t(b0)], 1);
            }
            std::vector<double> row(size_t(c.k), 0.0);
            for (int e = b0; e < e0; ++e) {
                // Strict order also rules out duplicate columns, which the plain assignment below
                // would otherwise hide by keeping the last one.
                if (e > b0) {
                    EXPECT_LT(jc[size_t(e) - 1], jc[size_t(e)]);
                }
                row[size_t(jc[size_t(e)]) - 1] = cv[size_t(e)];
            }
            for (int j = 0; j < c.k; ++j) {
                double s = 0.0;
                for (int t = 0; t < c.n; ++t) s += da[size_t(i) * c.n + t] * db[size_t(t) * c.k + j];
                EXPECT_NEAR(row[size_t(j)], s, 1e-4);
            }
        }
        // Counting first, then filling, gives the same product.
        std::vector<float> cv2(static_cast<size_t>(nzmax));
        std::vector<int> jc2(static_cast<size_t>(nzmax)), ic2(size_t(c.m) + 1);
        // With 1 the call yields the row starts, and the call with 2 below is handed them to fill
        // columns and values. The order matters, and both calls need the same operands.
        scsrmultcsr('N', 1, 0, c.m, c.n, c.k, a.values.data(), a.columns.data(), a.rowStart.data(), bz.values.data(),
                    bz.columns.data(), bz.rowStart.data(), cv2.data(), jc2.data(), ic2.data(), nzmax, &info);
        ASSERT_EQ(info, 0);
        EXPECT_EQ(ic2, ic);
        scsrmultcsr('N', 2, 0, c.m, c.n, c.k, a.values.data(), a.columns.data(), a.rowStart.data(), bz.values.data(),
                    bz.columns.data(), bz.rowStart.data(), cv2.data(), jc2.data(), ic2.data(), nzmax, &info);
        ASSERT_EQ(info, 0);
        // Whole vectors are compared. They all began as zeros, so the entries past the last
        // element must have been left alone in both ways of calling.
        EXPECT_EQ(jc2, jc);
        EXPECT_EQ(cv2, cv);
    }
}

TEST(CsrProducts, ProductReportsTheRowThatDoesNotFit) {
    const Csr a = csrFromDense({1, 0, 0, 1, 1, 1}, 3, 2);  // rows with 1, 1, 2 elements
    const Csr b = csrFromDense({1, 2, 3, 4}, 2, 2);        // full rows
    std::vector<float> c(4);
    std::vector<int> jc(4), ic(4);
    int info = -9;
    scsrmultcsr('N', 0, 0, 3, 2, 2, a.values.data(), a.columns.data(), a.rowStart.data(), b.values.data(),
                b.columns.data(), b.rowStart.data(), c.data(), jc.data(), ic.data(), 5, &info);
    EXPECT_EQ(info, 3);  // rows 1 and 2 take 4, row 3 needs 2 more
    // The whole product has 2 + 2 + 2 = 6 elements, the limit given here, so the -1 answers the
    // 'T' and not a lack of room.
    scsrmultcsr('T', 0, 0, 3, 2, 2, a.values.data(), a.columns.data(), a.rowStart.data(), b.values.data(),
                b.columns.data(), b.rowStart.data(), c.data(), jc.data(), ic.data(), 6, &info);
    EXPECT_EQ(info, -1);
}

namespace {

// A random m x k matrix with up to `perRow` elements a row (columns
// ascending, some rows holding a lone explicit zero), values that make the
// order of a sum matter.
Csr randomCsr(int m, int k, int perRow, uint32_t seed) {
    std::mt19937 rng(seed);
    Csr c;
    c.rows = m;
    c.cols = k;
    c.rowStart.push_back(1);
    for (int i = 0; i < m; ++i) {
        std::vector<int> cols;
        // Between 0 and perRow columns are drawn with repeats allowed. Sorting and removing the
        // repeats can leave fewer, but never more, which bounds the size of the products below.
        const int count = int(rng() % uint32_t(perRow + 1));
        for (int t = 0; t < count; ++t) cols.push_back(int(rng() % uint32_t(k)) + 1);
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        if (cols.empty()) {
            c.columns.push_back(1);
            c.values.push_back(0.0f);
        }
        for (int col : cols) {
            c.columns.push_back(col);
            // Thirds of whole numbers from -1000 to 1000 mostly have no exact float, so adding
            // them in another order can change the last bits.
            c.values.push_back(float(int(rng() % 2001) - 1000) / 3.0f);
        }
        c.rowStart.push_back(int(c.values.size()) + 1);
    }
    return c;
}

struct Product {
    int info = -9;
    std::vector<float> values;
    std::vector<int> columns, rowStart;
};

// Columns and values keep -7 wherever the product does not write, so two results can be compared
// over their full length. The upper variant takes no column count for b.
Product multiply(const Csr& a, const Csr& b, int nzmax, bool upper) {
    Product p;
    p.values.assign(size_t(nzmax), -7.0f);
    p.columns.assign(size_t(nzmax), -7);
    p.rowStart.assign(size_t(a.rows) + 1, -7);
    if (upper)
        scsrmultcsrUpper(a.rows, a.cols, a.values.data(), a.columns.data(), a.rowStart.data(), b.values.data(),
                         b.columns.data(), b.rowStart.data(), p.values.data(), p.columns.data(), p.rowStart.data(),
                         nzmax, &p.info);
    else
        scsrmultcsr('N', 0, 0, a.rows, a.cols, b.cols, a.values.data(), a.columns.data(), a.rowStart.data(),
                    b.values.data(), b.columns.data(), b.rowStart.data(), p.values.data(), p.columns.data(),
                    p.rowStart.data(), nzmax, &p.info);
    return p;
}

// Compares bytes rather than numbers: 0.0 and -0.0 count as different here, though == on floats
// would call them equal.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// Large products are formed over parallel rows: the same arrays bit for
// bit as one thread gives, the same report when a row does not fit or an
// index is out of range, and the rows before it written alike.
TEST(CsrProducts, ParallelRowsGiveTheSerialProduct) {
    const int m = 60000, k = 9000;  // above the rows that go parallel
    const Csr a = randomCsr(m, 7000, 4, 11);
    const Csr b = randomCsr(7000, k, 5, 12);
    Csr broken = a;
    // randomCsr gives every row at least one element, so the entry changed is the first of row m/2
    // + 1. B has 7000 rows, and 7001 is the first index past them.
    broken.columns[size_t(broken.rowStart[size_t(m / 2)]) - 1] = 7001;  // row m/2 + 1 reads past B
    struct Case {
        const char* name;
        const Csr& left;
        int nzmax;
        bool upper;
        bool fails;
    };
    // A row of A has at most 4 elements and a row of B at most 5, so a product row has at most 20
    // and 30 per row is always enough.
    const int whole = m * 30;
    const int tight = 200000;  // some row in the middle no longer fits
    // The upper cases store far less: b has 9000 columns, so rows after the 9000th have nothing at
    // or right of the diagonal. That is why the tight limit is divided by 20, to 10000, to run out
    // there too.
    for (const Case c : {Case{"whole", a, whole, false, false}, Case{"tight", a, tight, false, true},
                         Case{"out of range", broken, whole, false, true}, Case{"upper", a, whole, true, false},
                         Case{"upper, tight", a, tight / 20, true, true}}) {
        Product serial, parallel;
        {
            // Each count lives in its own block, so it is restored before the other run sets its
            // own.
            WorkerCount one(1);
            serial = multiply(c.left, b, c.nzmax, c.upper);
        }
        {
            WorkerCount four(4);
            parallel = multiply(c.left, b, c.nzmax, c.upper);
        }
        EXPECT_EQ(serial.info != 0, c.fails) << c.name;
        EXPECT_EQ(parallel.info, serial.info) << c.name;
        // These comparisons also run for the failing cases and cover the whole arrays, so both
        // runs must stop at the same row and leave the same entries at -7.
        EXPECT_EQ(parallel.rowStart, serial.rowStart) << c.name;
        EXPECT_EQ(parallel.columns, serial.columns) << c.name;
        EXPECT_TRUE(sameBits(parallel.values, serial.values)) << c.name;
    }
}

// The upper product is the product's upper triangle: every element at or
// right of the diagonal, the same bits, nothing else.
TEST(CsrProducts, UpperProductIsTheProductsUpperTriangle) {
    for (const int workers : {1, 3}) {
        WorkerCount count(workers);
        const int m = 60000;
        const Csr a = randomCsr(m, 5000, 3, 21);
        const Csr b = randomCsr(5000, m, 4, 22);
        // At most 3 elements in a row of A times 4 in a row of B gives 12 per product row, so both
        // products fit.
        const int nzmax = m * 20;
        const Product full = multiply(a, b, nzmax, false);
        const Product upper = multiply(a, b, nzmax, true);
        ASSERT_EQ(full.info, 0);
        ASSERT_EQ(upper.info, 0);
        Product expected;
        expected.rowStart.push_back(1);
        for (int i = 0; i < m; ++i) {
            for (int e = full.rowStart[size_t(i)] - 1; e < full.rowStart[size_t(i) + 1] - 1; ++e) {
                // Columns are one-based and i is not, so the diagonal of this row is column i + 1
                // and is kept. Filtering preserves the order, and a row that loses everything just
                // repeats its start.
                if (full.columns[size_t(e)] < i + 1) continue;
                expected.columns.push_back(full.columns[size_t(e)]);
                expected.values.push_back(full.values[size_t(e)]);
            }
            expected.rowStart.push_back(int(expected.values.size()) + 1);
        }
        // The last row start less 1 is the element count; what follows in the arrays is still the
        // -7 filling and is cut off before comparing.
        const size_t stored = size_t(upper.rowStart.back()) - 1;
        EXPECT_EQ(upper.rowStart, expected.rowStart) << workers;
        EXPECT_EQ(std::vector<int>(upper.columns.begin(), upper.columns.begin() + long(stored)), expected.columns);
        EXPECT_TRUE(
            sameBits(std::vector<float>(upper.values.begin(), upper.values.begin() + long(stored)), expected.values));
    }
}
