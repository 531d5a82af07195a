// A picture of 4-byte pixels reduced by a whole factor: each pixel of the
// result is the mean of a factor x factor block, byte by byte, rounded to the
// nearest (halves up). Blocks cut by the right or bottom edge average the
// pixels they have. The rule for the reduced sides and the largest factor
// are kvReducedSide and KV_MOST_REDUCTION in the export header.
#pragma once
#include <cstdint>
#include <vector>

namespace kvtools {

// The column sums of one row of blocks, fed a row of pixels at a time while
// the row is still in the cache that rendered it.
class BlockRowSums {
public:
    // Raises std::bad_alloc when the sums cannot be held.
    explicit BlockRowSums(int width);
    // The most rows one call adds: each column's sum is read and written
    // once for all of them.
    static constexpr int kMostRows = 4;
    // `count` rows of width pixels (1 to kMostRows): the block row's first
    // ones when `first`, else later ones.
    void add(const uint8_t* const* rows, int count, bool first);
    // The same for the pixels x0 .. x0 + pixels - 1 alone, each row pointing
    // at its pixel x0.
    void add(const uint8_t* const* rows, int count, bool first, int x0, int pixels);
    // Writes the reduced row of the block row's rows (1 to factor of them).
    void reduceInto(uint8_t* out, int rows, int factor);
    // Writes each block's four sums, unrounded and undivided: for rows of
    // 0 and 1 only, whose sums stay within 16 bits at any factor.
    void countsInto(uint16_t* out, int factor);
    // The same for the blocks of pixels x0 .. x0 + pixels - 1 alone, x0 on
    // a block's first column; `out` points at that block's pixel.
    void reduceInto(uint8_t* out, int rows, int factor, int x0, int pixels);

private:
    int width_;
    std::vector<uint16_t> columns_;
};

}  // namespace kvtools
