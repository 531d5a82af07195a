// The view rendering reduced in one pass: each worker takes a row of
// blocks, renders its picture rows one at a time into a row of its own and
// adds each into the blocks' sums while it is still in the cache. No
// rendering of the picture's size is made.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "kv_tools.h"
#include "platform/primitives/wide_rows.h"
#include "tools/block_mean.h"
#include "tools/keep_blend.h"
#include "tools/show_image_alpha.h"
#include "tools/team_rows.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

constexpr int kBytes = 4;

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
// through the cache once for all.
struct Scratch {
    explicit Scratch(int width) : rows(size_t(width) * kBytes * BlockRowSums::kMostRows), sums(width) {}
    uint8_t* row(int k) { return rows.data() + size_t(k) * (rows.size() / BlockRowSums::kMostRows); }
    std::vector<uint8_t> rows;
    BlockRowSums sums;
};

class ReducedRender {
public:
    ReducedRender(Plane picture, int width, int height, const ViewRows& rows, const KeepSteps& keep, int factor)
        : picture_(picture), width_(width), height_(height), rows_(rows), keep_(keep), factor_(factor) {}

    // The reduced row oy; raises what a step raises.
    void blockRow(int oy, Scratch& s, uint8_t* out) const {
        const int first = oy * factor_, last = std::min(height_, first + factor_);
        for (int y = first; y < last; y += BlockRowSums::kMostRows) {
            const int count = std::min(BlockRowSums::kMostRows, last - y);
            const uint8_t* shown[BlockRowSums::kMostRows];
            for (int k = 0; k < count; ++k) shown[k] = shownRow(y + k, s.row(k));
            s.sums.add(shown, count, y == first);
        }
        s.sums.reduceInto(out, last - first, factor_);
    }

private:
    bool changesPicture() const { return rows_.renders() || keep_.blends() || keep_.desaturates(); }

    // Without the Keep view's steps the view's loop reads the picture's row
    // itself: the row is read from memory once and written once.
    const uint8_t* shownRow(int y, uint8_t* row) const {
        if (!changesPicture()) return picture_.row(y);
        if (!keep_.blends() && !keep_.desaturates()) {
            if (!rows_.render(picture_.row(y), row, y)) throw "composite failed";
            return row;
        }
        std::memcpy(row, picture_.row(y), size_t(width_) * kBytes);
        const int step = width_ * kBytes;
        if (keep_.blends()) blendKeep(row, step, width_, 1, keep_.colour.row(y), keep_.colour.step, keep_.opacity);
        if (keep_.desaturates())
            desaturate(row, step, width_, 1, keep_.mask.row(y), keep_.mask.step, keep_.desaturation);
        if (!rows_.render(row, y)) throw "composite failed";
        return row;
    }

    Plane picture_;
    int width_, height_;
    const ViewRows& rows_;
    KeepSteps keep_;
    int factor_;
};

// The first failure of any worker, raised again once the team is done.
class FirstFailure {
public:
    void keep() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        failed_ = true;
    }
    bool failed() const { return failed_; }
    void raise() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
};

void renderReduced(const ReducedRender& render, int width, int height, int factor, uint8_t* reduced, int reducedStep) {
    const int outHeight = kvReducedSide(height, factor);
    FirstFailure failure;
    // Rows of blocks are handed out one by one: on a machine whose cores
    // are shared, a worker that gets less time takes fewer.
#pragma omp parallel if (worthTeam(width, height))
    {
        std::unique_ptr<Scratch> scratch;
        try {
            scratch = std::make_unique<Scratch>(width);
        } catch (...) {
            failure.keep();
        }
#pragma omp for schedule(dynamic)
        for (int oy = 0; oy < outHeight; ++oy) {
            if (!scratch || failure.failed()) continue;
            try {
                render.blockRow(oy, *scratch, reduced + ptrdiff_t(oy) * reducedStep);
            } catch (...) {
                failure.keep();
            }
        }
    }
    failure.raise();
}

}  // namespace

int showImageAlphaReduced(const unsigned char* picture, int pictureStep, int width, int height, int phaseX, int phaseY,
                          const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                          float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                          float zoom, const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                          float desaturation, int factor, unsigned char* reduced, int reducedStep, bool wideRows) {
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
        renderReduced(ReducedRender({picture, pictureStep}, width, height, rows, keep, factor), width, height, factor,
                      reduced, reducedStep);
        return 1;
    });
}

}  // namespace kvtools

KV_API int kvShowImageAlphaReduced(const unsigned char* picture, int pictureStep, int width, int height, int phaseX,
                                   int phaseY, const unsigned char* mask, int maskStep, unsigned char levelHi,
                                   unsigned char levelLo, float feather, int edgeShift, int mode,
                                   const unsigned char* colour, bool checkerboard, float zoom,
                                   const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                                   float desaturation, int factor, unsigned char* reduced, int reducedStep) {
    return kvtools::showImageAlphaReduced(picture, pictureStep, width, height, phaseX, phaseY, mask, maskStep, levelHi,
                                          levelLo, feather, edgeShift, mode, colour, checkerboard, zoom, keepColour,
                                          keepColourStep, keepOpacity, desaturation, factor, reduced, reducedStep,
                                          kvp::hasWideRows());
}
