// The view rendering reduced in one pass: each worker takes a row of
// blocks, renders its picture rows one at a time into a row of its own and
// adds each into the blocks' sums while it is still in the cache. No
// rendering of the picture's size is made. With the picture's block means
// (kvPictureBlocks), a block whose matte is one value throughout takes its
// pixel from them where the view allows, and its picture is not read.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kv_tools.h"
#include "platform/primitives/wide_rows.h"
#include "tools/block_mean.h"
#include "tools/block_rows.h"
#include "tools/keep_blend.h"
#include "tools/show_image_alpha.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

constexpr int kBytes = 4;
// Bytes read past a row of marks a word at a time, kept zero.
constexpr size_t kPastTheRow = 8;
// Blocks taken from the means between two rendered ones are rendered with
// them when they span fewer pixels: a run's own start costs more.
constexpr int kShortestSkip = 64;

struct Plane {
    const uint8_t* p;
    int step;
    const uint8_t* row(int y) const { return p + ptrdiff_t(y) * step; }
};

// What comes before the view mode in the Keep views.
struct KeepSteps {
    Plane colour;
    float opacity;
    Plane mask;
    float desaturation;
    bool blends() const { return opacity > 0.0f; }
    bool desaturates() const { return desaturation > 0.0f; }
};

// A worker's own rows and block sums. Whole rows keep the picture's rows
// streaming from memory (pieces of a row in the first cache were slower);
// a few of them rendered before they are added take the column sums
// through the cache once for all. With block means, a byte per pixel marks
// where the matte differs from its block's first value, and a byte per
// block whether its pixel came from the means.
struct Scratch {
    Scratch(int width, int blocks, bool withMeans)
        : rows(size_t(width) * kBytes * BlockRowSums::kMostRows),
          sums(width),
          differs(withMeans ? size_t(width) + kPastTheRow : 0),
          fromMeans(withMeans ? size_t(blocks) : 0) {}
    uint8_t* row(int k) { return rows.data() + size_t(k) * (rows.size() / BlockRowSums::kMostRows); }
    std::vector<uint8_t> rows;
    BlockRowSums sums;
    std::vector<uint8_t> differs;
    std::vector<uint8_t> fromMeans;
};

// Along the first row each byte against its left neighbour (but a block's
// first byte, whose neighbour is the block before), then each later row
// against the first, two rows a pass: a block is one value where none of
// its bytes differs.
[[gnu::always_inline]] inline void markDiffering(const uint8_t* top, ptrdiff_t step, int rows, int width, int factor,
                                                 uint8_t* differs) {
#pragma omp simd
    for (int x = 1; x < width; ++x) differs[x] = top[x] ^ top[x - 1];
    for (int x0 = 0; x0 < width; x0 += factor) differs[x0] = 0;
    int k = 1;
    for (; k + 1 < rows; k += 2) {
        const uint8_t* a = top + step * k;
        const uint8_t* b = a + step;
#pragma omp simd
        for (int x = 0; x < width; ++x) differs[x] |= uint8_t((a[x] ^ top[x]) | (b[x] ^ top[x]));
    }
    if (k < rows) {
        const uint8_t* a = top + step * k;
#pragma omp simd
        for (int x = 0; x < width; ++x) differs[x] |= a[x] ^ top[x];
    }
}

class ReducedRender {
public:
    ReducedRender(Plane picture, int width, int height, const ViewRows& rows, const KeepSteps& keep, int factor,
                  Plane means, bool wideRows)
        : picture_(picture),
          width_(width),
          height_(height),
          blocksWide_(kvReducedSide(width, factor)),
          rows_(rows),
          keep_(keep),
          factor_(factor),
          means_(means),
          wideRows_(wideRows) {}

    int blocksWide() const { return blocksWide_; }
    // Whether block means are given and the view takes blocks from them.
    bool usesMeans() const { return means_.p && (copiesMeans() || (rows_.rendersBlocksFromMeans() && !keepChanges())); }

    // The reduced row oy; raises what a step raises.
    void blockRow(int oy, Scratch& s, uint8_t* out) const {
        const int first = oy * factor_, last = std::min(height_, first + factor_);
        if (!usesMeans()) {
            renderBlocks(first, last, s, 0, width_, out);
            return;
        }
        if (copiesMeans()) {
            const uint8_t* plain = means_.row(oy);
            for (int bx = 0; bx < blocksWide_; ++bx)
                std::memcpy(out + size_t(bx) * kBytes, plain + size_t(bx) * KV_PICTURE_BLOCK_BYTES, kBytes);
            return;
        }
        takeUniformBlocks(oy, first, last, s, out);
        // Each run of the other blocks rendered and reduced on its own.
        const uint8_t* fromMeans = s.fromMeans.data();
        for (int bx = 0; bx < blocksWide_;) {
            if (fromMeans[bx]) {
                ++bx;
                continue;
            }
            const int end = runEnd(fromMeans, bx);
            const int x0 = bx * factor_, x1 = std::min(width_, end * factor_);
            renderBlocks(first, last, s, x0, x1 - x0, out + size_t(bx) * kBytes);
            bx = end;
        }
    }

private:
    // The end of the run of rendered blocks that starts at bx: blocks from
    // the means between two rendered ones join the run when they span
    // fewer than kShortestSkip pixels.
    int runEnd(const uint8_t* fromMeans, int bx) const {
        const int shortestSkip = (kShortestSkip + factor_ - 1) / factor_;
        int end = bx + 1;
        for (;;) {
            while (end < blocksWide_ && !fromMeans[end]) ++end;
            int skip = end;
            while (skip < blocksWide_ && fromMeans[skip] && skip - end < shortestSkip) ++skip;
            if (skip == blocksWide_ || skip - end >= shortestSkip) return end;
            end = skip;
        }
    }

    bool keepChanges() const { return keep_.blends() || keep_.desaturates(); }
    bool changesPicture() const { return rows_.renders() || keepChanges(); }
    // The picture as it is: the block means are the reduced view.
    bool copiesMeans() const { return !changesPicture(); }

    // Pixels x0 .. x0 + pixels - 1 of the rows first .. last - 1, rendered,
    // summed and reduced into `out`, the pixel of the block at x0.
    void renderBlocks(int first, int last, Scratch& s, int x0, int pixels, uint8_t* out) const {
        for (int y = first; y < last; y += BlockRowSums::kMostRows) {
            const int count = std::min(BlockRowSums::kMostRows, last - y);
            const uint8_t* shown[BlockRowSums::kMostRows];
            for (int k = 0; k < count; ++k) shown[k] = shownPixels(y + k, s.row(k), x0, pixels);
            s.sums.add(shown, count, y == first, x0, pixels);
        }
        s.sums.reduceInto(out, last - first, factor_, x0, pixels);
    }

    // Pixel x0 of row y as the view shows it. Without the Keep view's steps
    // the view's loop reads the picture's row itself: the row is read from
    // memory once and written once.
    const uint8_t* shownPixels(int y, uint8_t* row, int x0, int pixels) const {
        const uint8_t* from = picture_.row(y) + size_t(x0) * kBytes;
        if (!changesPicture()) return from;
        uint8_t* px = row + size_t(x0) * kBytes;
        if (!keepChanges()) {
            if (!rows_.render(from, px, y, x0, pixels)) throw "composite failed";
            return px;
        }
        std::memcpy(px, from, size_t(pixels) * kBytes);
        const int step = width_ * kBytes;
        if (keep_.blends())
            blendKeep(px, step, pixels, 1, keep_.colour.row(y) + size_t(x0) * kBytes, keep_.colour.step, keep_.opacity);
        if (keep_.desaturates())
            desaturate(px, step, pixels, 1, keep_.mask.row(y) + x0, keep_.mask.step, keep_.desaturation);
        if (!rows_.render(px, px, y, x0, pixels)) throw "composite failed";
        return px;
    }

    // Marks the blocks whose matte is one value over all their rows and
    // whose pixel follows from the means, and writes those pixels.
    void takeUniformBlocks(int oy, int first, int last, Scratch& s, uint8_t* out) const {
        const uint8_t* top = rows_.matteRow(first);
        uint8_t* differs = s.differs.data();
        const int rows = last - first;
        const ptrdiff_t step = rows > 1 ? rows_.matteRow(first + 1) - top : 0;
        kvp::runRow<markDiffering>(wideRows_, top, step, rows, width_, factor_, differs);
        rows_.takeBlocksFromMeans(
            {differs, top, factor_, blocksWide_, rows, rows_.oddRows(first, rows), means_.row(oy)}, out,
            s.fromMeans.data());
    }

    Plane picture_;
    int width_, height_, blocksWide_;
    const ViewRows& rows_;
    KeepSteps keep_;
    int factor_;
    Plane means_;
    bool wideRows_;
};

void renderReduced(const ReducedRender& render, int width, int height, int factor, uint8_t* reduced, int reducedStep) {
    const bool withMeans = render.usesMeans();
    forEachBlockRow(
        width, height, kvReducedSide(height, factor),
        [&] { return std::make_unique<Scratch>(width, render.blocksWide(), withMeans); },
        [&](int oy, Scratch& s) { render.blockRow(oy, s, reduced + ptrdiff_t(oy) * reducedStep); });
}

}  // namespace

int showImageAlphaReduced(const unsigned char* picture, int pictureStep, int width, int height, int phaseX, int phaseY,
                          const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                          float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                          float zoom, const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                          float desaturation, int factor, unsigned char* reduced, int reducedStep,
                          const unsigned char* blocks, int blocksStep, bool wideRows) {
    return runGuarded("kvShowImageAlphaReduced", [&] {
        if (width <= 0 || height <= 0) return 1;
        if (factor < 1 || factor > KV_MOST_REDUCTION) throw BadArgument{"reduction outside 1..64"};
        requirePlane(picture, pictureStep, width, kBytes);
        requirePlane(reduced, reducedStep, kvReducedSide(width, factor), kBytes);
        const KeepSteps keep{{keepColour, keepColourStep}, keepOpacity, {mask, maskStep}, desaturation};
        if (keep.blends()) requirePlane(keepColour, keepColourStep, width, kBytes);
        const bool renders = mode >= KV_VIEW_TINT && mode <= KV_VIEW_KEEP_ALT;
        if (renders) requireFiniteFeather(feather);
        if (renders || keep.desaturates()) requirePlane(mask, maskStep, width, 1);
        const ViewRows rows(mask, maskStep, width, height, phaseX, phaseY, {levelHi, levelLo, feather, edgeShift},
                            renders ? mode : 0, colour, checkerboard, zoom, wideRows);
        if (blocks) requirePlane(blocks, blocksStep, kvReducedSide(width, factor), KV_PICTURE_BLOCK_BYTES);
        renderReduced(
            ReducedRender({picture, pictureStep}, width, height, rows, keep, factor, {blocks, blocksStep}, wideRows),
            width, height, factor, reduced, reducedStep);
        return 1;
    });
}

}  // namespace kvtools

KV_API int kvShowImageAlphaReduced(const unsigned char* picture, int pictureStep, int width, int height, int phaseX,
                                   int phaseY, const unsigned char* mask, int maskStep, unsigned char levelHi,
                                   unsigned char levelLo, float feather, int edgeShift, int mode,
                                   const unsigned char* colour, bool checkerboard, float zoom,
                                   const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                                   float desaturation, int factor, unsigned char* reduced, int reducedStep,
                                   const unsigned char* blocks, int blocksStep) {
    return kvtools::showImageAlphaReduced(picture, pictureStep, width, height, phaseX, phaseY, mask, maskStep, levelHi,
                                          levelLo, feather, edgeShift, mode, colour, checkerboard, zoom, keepColour,
                                          keepColourStep, keepOpacity, desaturation, factor, reduced, reducedStep,
                                          blocks, blocksStep, kvp::hasWideRows());
}
