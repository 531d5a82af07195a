#include "tools/block_mean.h"

#include <cstring>

namespace kvtools {
namespace {
constexpr int kBytes = 4;

// The row passes are built for AVX2 beside the x86-64 baseline, chosen by the
// processor when the library loads; integer sums give the same bytes in both.
#define KV_ROW_PASS __attribute__((target_clones("avx2", "default")))

// (sum + count / 2) / count by a multiply: exact while sum < 256 * count
// and count <= 4096 (blocks up to 64 x 64), as here.
struct RoundedDivision {
    explicit RoundedDivision(uint32_t count) : half(count / 2), reciprocal((uint64_t(1) << 32) / count + 1) {}
    uint8_t operator()(uint32_t sum) const { return uint8_t((uint64_t(sum + half) * reciprocal) >> 32); }
    uint32_t half;
    uint64_t reciprocal;
};

// Rows' bytes into the column sums: at most 64 x 255, inside 16 bits.
template <int Rows, bool First>
[[gnu::always_inline]] inline void addRows(const uint8_t* const* rows, int bytes, uint16_t* columns) {
    const uint8_t* r0 = rows[0];
    const uint8_t* r1 = Rows > 1 ? rows[1] : r0;
    const uint8_t* r2 = Rows > 2 ? rows[2] : r0;
    const uint8_t* r3 = Rows > 3 ? rows[3] : r0;
#pragma omp simd
    for (int i = 0; i < bytes; ++i) {
        int sum = First ? 0 : columns[i];
        sum += r0[i];
        if (Rows > 1) sum += r1[i];
        if (Rows > 2) sum += r2[i];
        if (Rows > 3) sum += r3[i];
        columns[i] = uint16_t(sum);
    }
}

KV_ROW_PASS void addToColumns(const uint8_t* const* rows, int count, bool first, int bytes, uint16_t* columns) {
    switch (count * 2 + int(first)) {
    case 2: addRows<1, false>(rows, bytes, columns); return;
    case 3: addRows<1, true>(rows, bytes, columns); return;
    case 4: addRows<2, false>(rows, bytes, columns); return;
    case 5: addRows<2, true>(rows, bytes, columns); return;
    case 6: addRows<3, false>(rows, bytes, columns); return;
    case 7: addRows<3, true>(rows, bytes, columns); return;
    case 8: addRows<4, false>(rows, bytes, columns); return;
    default: addRows<4, true>(rows, bytes, columns); return;
    }
}

// Blocks up to 16 x 16 sum to at most 16 x 16 x 255 = 65280: the sums of a
// block's four bytes stay within their 16-bit lanes.
bool sumsFitTheirLanes(int factor) { return factor <= 16; }
bool isPowerOfTwo(uint32_t n) { return (n & (n - 1)) == 0; }

// Halves the row of column sums until each whole block is one pixel: a
// pixel's four sums are one 64-bit word, and two neighbours add in one
// addition, no lane carrying into the next. Four pairs at a time: the even
// and the odd words of eight, added.
using Words4 = uint64_t __attribute__((vector_size(32)));

KV_ROW_PASS void halve(uint16_t* columns, int pixels) {
    const int pairs = pixels / 2;
    int x = 0;
    for (; x + 4 <= pairs; x += 4) {
        Words4 a, b;
        std::memcpy(&a, columns + size_t(2 * x) * kBytes, sizeof a);
        std::memcpy(&b, columns + size_t(2 * x + 4) * kBytes, sizeof b);
        const Words4 sum = __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
        std::memcpy(columns + size_t(x) * kBytes, &sum, sizeof sum);
    }
    for (; x < pairs; ++x) {
        uint64_t left, right;
        std::memcpy(&left, columns + size_t(2 * x) * kBytes, sizeof left);
        std::memcpy(&right, columns + size_t(2 * x + 1) * kBytes, sizeof right);
        const uint64_t sum = left + right;
        std::memcpy(columns + size_t(x) * kBytes, &sum, sizeof sum);
    }
}

void sumBlocksByHalving(uint16_t* columns, int pixels, int factor) {
    for (int n = pixels; factor > 1; factor /= 2, n /= 2) halve(columns, n);
}

// Any other factor: each block's words added into its first pixel's place,
// the factor known to the compiler.
template <int Factor>
[[gnu::always_inline]] inline void sumWordsOfBlocks(uint16_t* columns, int blocks) {
    for (int ox = 0; ox < blocks; ++ox) {
        uint64_t words[Factor];
        std::memcpy(words, columns + size_t(ox) * Factor * kBytes, sizeof words);
        uint64_t sum = 0;
        for (int k = 0; k < Factor; ++k) sum += words[k];
        std::memcpy(columns + size_t(ox) * kBytes, &sum, sizeof sum);
    }
}

KV_ROW_PASS void sumBlocks(uint16_t* columns, int blocks, int factor) {
    switch (factor) {
    case 3: sumWordsOfBlocks<3>(columns, blocks); return;
    case 5: sumWordsOfBlocks<5>(columns, blocks); return;
    case 6: sumWordsOfBlocks<6>(columns, blocks); return;
    case 7: sumWordsOfBlocks<7>(columns, blocks); return;
    case 9: sumWordsOfBlocks<9>(columns, blocks); return;
    case 10: sumWordsOfBlocks<10>(columns, blocks); return;
    case 11: sumWordsOfBlocks<11>(columns, blocks); return;
    case 12: sumWordsOfBlocks<12>(columns, blocks); return;
    case 13: sumWordsOfBlocks<13>(columns, blocks); return;
    case 14: sumWordsOfBlocks<14>(columns, blocks); return;
    case 15: sumWordsOfBlocks<15>(columns, blocks); return;
    default: sumBlocksByHalving(columns, blocks * factor, factor);
    }
}

// (sum + count / 2) / count for a count that is a power of two, by a shift
// in the sums' own 16-bit lanes: at most 16 x 16 x 255 + 128 here.
KV_ROW_PASS void shiftSums(const uint16_t* sums, int bytes, uint32_t count, uint8_t* to) {
    const int shift = __builtin_ctz(count);
    const uint16_t half = uint16_t(count / 2);
#pragma omp simd
    for (int i = 0; i < bytes; ++i) to[i] = uint8_t(uint16_t(sums[i] + half) >> shift);
}

// (sum + count / 2) / count for any count up to 16 x 16 in 32-bit lanes,
// by the reciprocal rounded up to 24 bits. Exact: count times the
// reciprocal exceeds 2^24 by less than count and the dividend is below
// 256 x count, so the product overshoots the true quotient by less than
// 1 / count, too little to reach the next whole number; and it stays below
// 2^32.
KV_ROW_PASS void divideSums(const uint16_t* sums, int bytes, uint32_t count, uint8_t* to) {
    constexpr int kShift = 24;
    const uint32_t reciprocal = ((uint32_t(1) << kShift) + count - 1) / count;
    const uint32_t half = count / 2;
#pragma omp simd
    for (int i = 0; i < bytes; ++i) to[i] = uint8_t(((uint32_t(sums[i]) + half) * reciprocal) >> kShift);
}

// One reduced row from the column sums of its block rows.
KV_ROW_PASS void reduceColumns(uint16_t* columns, int width, int rows, int factor, uint8_t* to) {
    const int whole = width / factor;
    const uint32_t count = uint32_t(rows) * uint32_t(factor);
    if (sumsFitTheirLanes(factor)) {
        sumBlocks(columns, whole, factor);
        if (isPowerOfTwo(count)) {
            shiftSums(columns, whole * kBytes, count, to);
        } else {
            divideSums(columns, whole * kBytes, count, to);
        }
    } else {
        const RoundedDivision full(count);
        for (int ox = 0; ox < whole; ++ox) {
            uint32_t sum[kBytes] = {0, 0, 0, 0};
            const uint16_t* c = columns + size_t(ox) * factor * kBytes;
            for (int k = 0; k < factor; ++k)
                for (int b = 0; b < kBytes; ++b) sum[b] += c[k * kBytes + b];
            for (int b = 0; b < kBytes; ++b) to[ox * kBytes + b] = full(sum[b]);
        }
    }
    const int rest = width - whole * factor;
    if (rest == 0) return;
    const RoundedDivision cut(uint32_t(rows) * uint32_t(rest));
    uint32_t sum[kBytes] = {0, 0, 0, 0};
    const uint16_t* c = columns + size_t(whole) * factor * kBytes;
    for (int k = 0; k < rest; ++k)
        for (int b = 0; b < kBytes; ++b) sum[b] += c[k * kBytes + b];
    for (int b = 0; b < kBytes; ++b) to[whole * kBytes + b] = cut(sum[b]);
}
}  // namespace

BlockRowSums::BlockRowSums(int width) : width_(width), columns_(size_t(width) * kBytes) {}

void BlockRowSums::add(const uint8_t* const* rows, int count, bool first) { add(rows, count, first, 0, width_); }

void BlockRowSums::add(const uint8_t* const* rows, int count, bool first, int x0, int pixels) {
    addToColumns(rows, count, first, pixels * kBytes, columns_.data() + size_t(x0) * kBytes);
}

void BlockRowSums::reduceInto(uint8_t* out, int rows, int factor) { reduceInto(out, rows, factor, 0, width_); }

void BlockRowSums::countsInto(uint16_t* out, int factor) {
    const int whole = width_ / factor;
    int x0 = 0, block = 0;
    if (sumsFitTheirLanes(factor)) {
        // Each whole block's sums into its first pixel's place, as for the
        // means.
        sumBlocks(columns_.data(), whole, factor);
        std::memcpy(out, columns_.data(), size_t(whole) * kBytes * sizeof(uint16_t));
        x0 = whole * factor;
        block = whole;
    }
    for (; x0 < width_; x0 += factor, ++block) {
        const int cols = width_ - x0 < factor ? width_ - x0 : factor;
        const uint16_t* c = columns_.data() + size_t(x0) * kBytes;
        for (int b = 0; b < kBytes; ++b) {
            uint32_t sum = 0;
            for (int k = 0; k < cols; ++k) sum += c[k * kBytes + b];
            out[size_t(block) * kBytes + size_t(b)] = uint16_t(sum);
        }
    }
}

void BlockRowSums::reduceInto(uint8_t* out, int rows, int factor, int x0, int pixels) {
    reduceColumns(columns_.data() + size_t(x0) * kBytes, pixels, rows, factor, out);
}

}  // namespace kvtools
