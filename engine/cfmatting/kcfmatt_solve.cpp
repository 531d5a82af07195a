// Assembly of the band system from the window entries and its solve.
#include <algorithm>
#include <memory>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "cfmatting/kcfmatt_band.h"
#include "core/progress_stack.h"
#include "core/progress_stack_step.h"
#include "platform/sparse/cg_solve.h"
#include "platform/sparse/direct_solve.h"

namespace {

constexpr int kSlack = 8;
constexpr int kMatrixTypeSymmetricIndefinite = -2;
constexpr int kCgIterationCap = 500;
constexpr double kCgCoarseTolerance = 0.001;
constexpr double kCgFineTolerance = 0.00001;
constexpr int kSolverThrowBase = 124;
// Below this many entries a parallel region costs more than it saves.
constexpr int kParallelEntries = 1 << 16;

int factoriseBand(kvsparse::MattingPhases& factor, int n, const BandMatrix<float>& m) {
    return factor.factorise(n, m.values.data(), m.rowStart.data(), m.columns.data(), progressStackStep());
}

}  // namespace

int KCFMatt::mergeSortedEntries(int pixels, int entries, std::vector<int>& rowBegin) {
    // Order by row: a stable counting sort, so equal pairs keep the
    // order in which the windows appended them.
    for (int e = 0; e < entries; ++e) ++rowBegin[size_t(tripletRows[e]) + 1];
    for (int p = 0; p < pixels; ++p) rowBegin[size_t(p) + 1] += rowBegin[size_t(p)];
    {
        int32_t* sortedCols = nullptr;
        float* sortedValues = nullptr;
        allocateEntries(entries, sortedCols, sortedValues);
        std::vector<int> next(rowBegin.begin(), rowBegin.end() - 1);
        for (int e = 0; e < entries; ++e) {
            const int at = next[size_t(tripletRows[e])]++;
            sortedCols[at] = tripletCols[e];
            sortedValues[at] = tripletValues[e];
        }
        delete[] tripletCols;
        tripletCols = sortedCols;
        delete[] tripletValues;
        tripletValues = sortedValues;
        for (int p = 0; p < pixels; ++p)
            for (int e = rowBegin[size_t(p)]; e < rowBegin[size_t(p) + 1]; ++e) tripletRows[e] = p;
    }
    progressStackTick();

    // Within a row, a stable insertion sort by column (a row holds at
    // most 81 entries; rows are sorted in parallel, each on its own
    // entries), then equal pairs summed in single precision.
#pragma omp parallel for schedule(static) if (entries >= kParallelEntries)
    for (int p = 0; p < pixels; ++p) {
        const int b = rowBegin[size_t(p)], e = rowBegin[size_t(p) + 1];
        for (int i = b + 1; i < e; ++i) {
            const int32_t c = tripletCols[i];
            const float v = tripletValues[i];
            int j = i - 1;
            while (j >= b && tripletCols[j] > c) {
                tripletCols[j + 1] = tripletCols[j];
                tripletValues[j + 1] = tripletValues[j];
                --j;
            }
            tripletCols[j + 1] = c;
            tripletValues[j + 1] = v;
        }
    }
    int merged = 0;
    for (int p = 0; p < pixels; ++p) {
        const int b = rowBegin[size_t(p)], e = rowBegin[size_t(p) + 1];
        rowBegin[size_t(p)] = merged;
        for (int i = b; i < e; ++i) {
            if (i > b && tripletCols[i] == tripletCols[merged - 1]) {
                tripletValues[merged - 1] += tripletValues[i];
                continue;
            }
            tripletRows[merged] = p;
            tripletCols[merged] = tripletCols[i];
            tripletValues[merged] = tripletValues[i];
            ++merged;
        }
    }
    rowBegin[size_t(pixels)] = merged;
    return merged;
}

int KCFMatt::solve(int width, int height, int entryCount, IMG<uchar, 1>& knownMap, IMG<uchar, 1>& mask,
                   IMG<uchar, 1>& alpha) {
    assembleBand(width, height, entryCount, knownMap, mask);
    solveBand(alpha);
    return 0;
}

void KCFMatt::assembleBand(int width, int height, int entryCount, IMG<uchar, 1>& knownMap, IMG<uchar, 1>& mask) {
    const int pixels = width * height;
    const int entries = std::max(entryCount, 0);
    band_.reset();

    // 1-2. The entries merged by row: pixel p's columns ascending, each the
    // sum of that pair's affinities in the order the windows added them.
    std::vector<int> rowBegin(size_t(pixels) + 1, 0);
    const int merged =
        windowAt_.empty() ? mergeSortedEntries(pixels, entries, rowBegin) : mergeWindowEntries(width, height, rowBegin);
    progressStackTick();

    // 3. The band: mask 0 after a second erosion. The exact count of zeros
    // (equal to the sum formula for masks of 0 and 255), row by row.
    maskNeighbourhood3x3(mask);
    const bool parallelRows = int64_t(pixels) >= kParallelEntries;
    const std::vector<int64_t> bandBeforeRow = zerosBeforeRows(mask, width, height);
    checkVariableCount(bandBeforeRow[size_t(height)]);
    const int n = int(bandBeforeRow[size_t(height)]);

    // 4. Number the band pixels in raster order, each row from its own
    // first number. The band's alpha is read when it is solved.
    auto band = std::make_unique<KCFMattBand>();
    band->width = width;
    band->height = height;
    band->n = n;
    pixelToVar = new int32_t[size_t(pixels)];
    varWeight = new uint8_t[size_t(n) + kSlack]();
    std::vector<int>& varPixel = band->pixel;
    varPixel.resize(size_t(n) + 1);
#pragma omp parallel for schedule(static) if (parallelRows)
    for (int y = 0; y < height; ++y) {
        const uchar* m = mask.roiRow(y);
        const uchar* kn = knownMap.roiRow(y);
        int32_t* map = pixelToVar + size_t(y) * size_t(width);
        int k = int(bandBeforeRow[size_t(y)]);
        for (int x = 0; x < width; ++x) {
            if (m[x] != 0) {
                map[x] = -1;
                continue;
            }
            map[x] = k;
            varPixel[size_t(k)] = y * width + x;
            varWeight[k] = kn[x];
            ++k;
        }
    }

    // 5. Rows of (L + Lambda) restricted to the band, upper triangle with the
    // diagonal first; a variable without entries keeps only lambda.
    // Each variable's row is counted first, so that the rows are written
    // in parallel, each into its own slots.
    auto assemble = [&](auto& matrix, auto lambdaOf) {
        using V = typename std::decay_t<decltype(matrix.values)>::value_type;
        auto lacksDiagonal = [&](int p) {
            const int b = rowBegin[size_t(p)], e = rowBegin[size_t(p) + 1];
            return b == e || tripletCols[b] != p;
        };
        matrix.rowStart.assign(size_t(n) + 1, 0);
        matrix.rowStart[0] = 1;
#pragma omp parallel for schedule(static) if (merged >= kParallelEntries)
        for (int j = 0; j < n; ++j) {
            const int p = varPixel[size_t(j)];
            int count = lacksDiagonal(p) ? 1 : 0;
            for (int i = rowBegin[size_t(p)]; i < rowBegin[size_t(p) + 1]; ++i)
                count += tripletCols[i] == p || pixelToVar[tripletCols[i]] >= 0;
            matrix.rowStart[size_t(j) + 1] = count;
        }
        for (int j = 0; j < n; ++j) matrix.rowStart[size_t(j) + 1] += matrix.rowStart[size_t(j)];
        const size_t stored = size_t(matrix.rowStart[size_t(n)] - 1);
        matrix.values.resize(stored);
        matrix.columns.resize(stored);
#pragma omp parallel for schedule(static) if (merged >= kParallelEntries)
        for (int j = 0; j < n; ++j) {
            const int p = varPixel[size_t(j)];
            const V lambda = lambdaOf(j);
            size_t at = size_t(matrix.rowStart[size_t(j)] - 1);
            if (lacksDiagonal(p)) {
                matrix.values[at] = lambda;
                matrix.columns[at++] = j + 1;
            }
            for (int i = rowBegin[size_t(p)]; i < rowBegin[size_t(p) + 1]; ++i) {
                const int col = tripletCols[i];
                if (col == p) {
                    matrix.values[at] = lambda - V(tripletValues[i]) + V(degree[p]);
                    matrix.columns[at++] = j + 1;
                } else if (pixelToVar[col] >= 0) {
                    matrix.values[at] = -V(tripletValues[i]);
                    matrix.columns[at++] = pixelToVar[col] + 1;
                }
            }
        }
    };

    if (useDirectSolver) {
        // 6. Single precision, factorised now; the factor keeps its own copy.
        BandMatrix<float> matrix;
        assemble(matrix, [&](int j) { return float(varWeight[j]); });
        releaseTriplets();
        progressStackTick();
        band->factor = std::make_unique<kvsparse::MattingPhases>(kMatrixTypeSymmetricIndefinite);
        const int r = factoriseBand(*band->factor, n, matrix);
        if (r != 0) {
            releaseAll();
            throw int(kSolverThrowBase + r);
        }
    } else {
        // 7. Double precision for the conjugate gradient.
        assemble(band->twice, [&](int j) { return double(varWeight[j]); });
        releaseTriplets();
        progressStackTick();
    }
    band_ = std::move(band);
}

void KCFMatt::solveBand(const IMG<uchar, 1>& alpha) {
    KCFMattBand& band = *band_;
    const int n = band.n;
    delete[] varAlpha;
    varAlpha = new uint8_t[size_t(n) + kSlack]();
    for (int j = 0; j < n; ++j) {
        const int p = band.pixel[size_t(j)];
        varAlpha[j] = alpha.roiRow(p / band.width)[p % band.width];
    }
    delete[] result;
    result = new float[size_t(n) + kSlack]();

    if (useDirectSolver) {
        // 8. Direct, from the factor.
        for (int j = 0; j < n; ++j) result[j] = float(varWeight[j]) * float(varAlpha[j]) / 255.0f;
        std::vector<float> scratch(size_t(n) + kSlack);
        const int r = band.factor->solve(result, scratch.data(), 1, progressStackStep());
        if (r != 0) {
            releaseAll();
            throw int(kSolverThrowBase + r);
        }
    } else {
        // 9. Double precision, conjugate gradient from the given alpha.
        const BandMatrix<double>& matrix = band.twice;
        std::vector<double> x(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            x[size_t(j)] = varAlpha[j] / 255.0;
            b[size_t(j)] = double(varWeight[j]) * x[size_t(j)];
        }
        std::vector<double> scratch(size_t(4) * size_t(n) + kSlack);
        const int limit = std::min(n, kCgIterationCap);
        kvsparse::solveCG(n, matrix.values.data(), matrix.rowStart.data(), matrix.columns.data(), b.data(), x.data(),
                          scratch.data(), limit, kCgCoarseTolerance, progressStackStep());
        const int r =
            kvsparse::solveCG(n, matrix.values.data(), matrix.rowStart.data(), matrix.columns.data(), b.data(),
                              x.data(), scratch.data(), limit, kCgFineTolerance, progressStackStep());
        if (r < 0) {
            releaseAll();
            throw int(kSolverThrowBase + r);
        }
        for (int j = 0; j < n; ++j) result[j] = float(x[size_t(j)]);
    }

    // 10. Scale to alpha levels and clamp; anything not a number becomes 0.
    for (int j = 0; j < n; ++j) {
        const float v = 255.0f * result[j];
        result[j] = v > 255.0f ? 255.0f : (v >= 0.0f ? v : 0.0f);
    }
}
