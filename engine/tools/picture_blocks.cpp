// The picture's block means for the reduced render, in one pass over the
// picture: each row, darkened, tinted and compared with the checkerboard's
// greys in a worker's own rows, is added into five sets of block sums
// while it is in the cache.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kv_tools.h"
#include "platform/primitives/wide_rows.h"
#include "tools/block_mean.h"
#include "tools/block_rows.h"
#include "tools/show_image_alpha.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

constexpr int kBytes = 4;
constexpr int kRows = BlockRowSums::kMostRows;
constexpr int kMeans = 3;                          // the picture, darkened, tinted
constexpr int kCounts = 2;                         // bytes at or above the dark grey, at the light one
constexpr int kCountBytes = 3 * sizeof(uint16_t);  // blue, green, red

struct Scratch {
    Scratch(int width, int blocks)
        : rowBytes(size_t(width) * kBytes),
          rows(rowBytes * kRows * (kMeans - 1 + kCounts)),
          sums{BlockRowSums(width), BlockRowSums(width), BlockRowSums(width), BlockRowSums(width), BlockRowSums(width)},
          reduced(size_t(blocks) * kBytes * kMeans),
          counts(size_t(blocks) * kBytes * kCounts) {}
    // Row k of the made rows: the darkened, tinted and two counted ones.
    uint8_t* row(int made, int k) { return rows.data() + rowBytes * size_t(made * kRows + k); }
    size_t rowBytes;
    std::vector<uint8_t> rows;
    BlockRowSums sums[kMeans + kCounts];
    std::vector<uint8_t> reduced;  // the three reduced rows, one after the other
    std::vector<uint16_t> counts;  // the two rows of counts, one after the other
};

void blocksOfRow(const uint8_t* picture, int pictureStep, int width, int height, int factor, bool wideRows, int oy,
                 Scratch& s, uint8_t* out) {
    const int first = oy * factor, last = std::min(height, first + factor);
    for (int y = first; y < last; y += kRows) {
        const int count = std::min(kRows, last - y);
        const uint8_t* rows[kMeans + kCounts][kRows];
        for (int k = 0; k < count; ++k) {
            const uint8_t* from = picture + ptrdiff_t(y + k) * pictureStep;
            darkenRow(from, s.row(0, k), s.row(1, k), width, wideRows);
            squareSteps(from, s.row(2, k), s.row(3, k), width, wideRows);
            rows[0][k] = from;
            for (int made = 0; made < kMeans - 1 + kCounts; ++made) rows[made + 1][k] = s.row(made, k);
        }
        for (int i = 0; i < kMeans + kCounts; ++i) s.sums[i].add(rows[i], count, y == first);
    }
    const int blocks = kvReducedSide(width, factor);
    const size_t run = size_t(blocks) * kBytes;
    for (int i = 0; i < kMeans; ++i) s.sums[i].reduceInto(s.reduced.data() + run * size_t(i), last - first, factor);
    for (int i = 0; i < kCounts; ++i) s.sums[kMeans + i].countsInto(s.counts.data() + run * size_t(i), factor);
    // Set side by side block by block: the three means, then the colours'
    // counts of each kind.
    for (int bx = 0; bx < blocks; ++bx) {
        uint8_t* block = out + size_t(bx) * KV_PICTURE_BLOCK_BYTES;
        for (int i = 0; i < kMeans; ++i)
            std::memcpy(block + i * kBytes, s.reduced.data() + run * size_t(i) + size_t(bx) * kBytes, kBytes);
        for (int i = 0; i < kCounts; ++i)
            std::memcpy(block + kMeans * kBytes + i * kCountBytes,
                        s.counts.data() + run * size_t(i) + size_t(bx) * kBytes, kCountBytes);
    }
}

}  // namespace

int pictureBlocks(const unsigned char* picture, int pictureStep, int width, int height, int factor,
                  unsigned char* blocks, int blocksStep, bool wideRows) {
    return runGuarded("kvPictureBlocks", [&] {
        if (width <= 0 || height <= 0) return 1;
        if (factor < 1 || factor > KV_MOST_REDUCTION) throw BadArgument{"reduction outside 1..64"};
        requirePlane(picture, pictureStep, width, kBytes);
        requirePlane(blocks, blocksStep, kvReducedSide(width, factor), KV_PICTURE_BLOCK_BYTES);
        forEachBlockRow(
            width, height, kvReducedSide(height, factor),
            [&] { return std::make_unique<Scratch>(width, kvReducedSide(width, factor)); },
            [&](int oy, Scratch& s) {
                blocksOfRow(picture, pictureStep, width, height, factor, wideRows, oy, s,
                            blocks + ptrdiff_t(oy) * blocksStep);
            });
        return 1;
    });
}

}  // namespace kvtools

KV_API int kvPictureBlocks(const unsigned char* picture, int pictureStep, int width, int height, int factor,
                           unsigned char* blocks, int blocksStep) {
    return kvtools::pictureBlocks(picture, pictureStep, width, height, factor, blocks, blocksStep, kvp::hasWideRows());
}
