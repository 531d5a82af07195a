#include "model/block_mean.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/plane_access.h"

namespace {
constexpr int kBytes = 4;

// The row passes are built for AVX2 beside the x86-64 baseline, chosen by the
// processor when the program loads; integer sums give the same bytes in both.
#define KV_ROW_PASS __attribute__((target_clones("avx2", "default")))

// (sum + count / 2) / count by a multiply: exact while sum < 256 * count
// and count <= 4096 (blocks up to 64 x 64), as here.
struct RoundedDivision {
    explicit RoundedDivision(quint32 count) : half(count / 2), reciprocal((quint64(1) << 32) / count + 1) {}
    uchar operator()(quint32 sum) const { return uchar((quint64(sum + half) * reciprocal) >> 32); }
    quint32 half;
    quint64 reciprocal;
};

// The columns of up to `factor` rows added up, byte by byte: at most
// 64 x 255, inside 16 bits.
KV_ROW_PASS void addRows(const uchar* first, qsizetype fromStep, int rows, int bytes, quint16* columns) {
    std::fill(columns, columns + bytes, quint16(0));
    for (int r = 0; r < rows; ++r) {
        const uchar* p = first + r * fromStep;
#pragma omp simd
        for (int i = 0; i < bytes; ++i) columns[i] = quint16(columns[i] + p[i]);
    }
}

// Power-of-two blocks up to 16 x 16 sum to at most 16 x 16 x 255 = 65280:
// the sums of a block's four bytes stay within their 16-bit lanes.
bool sumsFitTheirLanes(int factor) { return factor <= 16 && (factor & (factor - 1)) == 0; }

// Halves the row of column sums until each whole block is one pixel: a
// pixel's four sums are one 64-bit word, and two neighbours add in one
// addition, no lane carrying into the next.
void sumBlocksByHalving(quint16* columns, int pixels, int factor) {
    for (int n = pixels; factor > 1; factor /= 2, n /= 2) {
        for (int x = 0; x < n / 2; ++x) {
            quint64 left, right;
            std::memcpy(&left, columns + size_t(2 * x) * kBytes, sizeof left);
            std::memcpy(&right, columns + size_t(2 * x + 1) * kBytes, sizeof right);
            const quint64 sum = left + right;
            std::memcpy(columns + size_t(x) * kBytes, &sum, sizeof sum);
        }
    }
}

// One reduced row from the column sums of its block rows.
KV_ROW_PASS void reduceColumns(quint16* columns, int width, int rows, int factor, uchar* to) {
    const int whole = width / factor;
    const RoundedDivision full(quint32(rows) * quint32(factor));
    if (sumsFitTheirLanes(factor)) {
        sumBlocksByHalving(columns, whole * factor, factor);
        const quint32 half = full.half;
        const quint64 reciprocal = full.reciprocal;
#pragma omp simd
        for (int i = 0; i < whole * kBytes; ++i) to[i] = uchar((quint64(columns[i] + half) * reciprocal) >> 32);
    } else {
        for (int ox = 0; ox < whole; ++ox) {
            quint32 sum[kBytes] = {0, 0, 0, 0};
            const quint16* c = columns + size_t(ox) * factor * kBytes;
            for (int k = 0; k < factor; ++k)
                for (int b = 0; b < kBytes; ++b) sum[b] += c[k * kBytes + b];
            for (int b = 0; b < kBytes; ++b) to[ox * kBytes + b] = full(sum[b]);
        }
    }
    const int rest = width - whole * factor;
    if (rest == 0) return;
    const RoundedDivision cut(quint32(rows) * quint32(rest));
    quint32 sum[kBytes] = {0, 0, 0, 0};
    const quint16* c = columns + size_t(whole) * factor * kBytes;
    for (int k = 0; k < rest; ++k)
        for (int b = 0; b < kBytes; ++b) sum[b] += c[k * kBytes + b];
    for (int b = 0; b < kBytes; ++b) to[whole * kBytes + b] = cut(sum[b]);
}
}  // namespace

void meanOfBlocks(const uchar* from, qsizetype fromStep, int width, int height, int factor, uchar* to,
                  qsizetype toStep) {
    if (width <= 0 || height <= 0 || factor < 1 || factor > kMostBlockSide) return;
    const int outHeight = reducedSide(height, factor);
    const int bytes = width * kBytes;
    const bool large = qint64(bytes) * height >= kParallelBytes;
#pragma omp parallel if (large)
    {
        std::vector<quint16> columns(static_cast<size_t>(bytes));
#pragma omp for schedule(static)
        for (int oy = 0; oy < outHeight; ++oy) {
            const int rows = std::min(factor, height - oy * factor);
            addRows(from + qsizetype(oy) * factor * fromStep, fromStep, rows, bytes, columns.data());
            reduceColumns(columns.data(), width, rows, factor, to + oy * toStep);
        }
    }
}
