#include "cfmatting/recover_cells_in_order.h"

#include <omp.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <exception>

#include "cfmatting/recover_foreground_rect.h"
#include "core/progress_stack.h"

namespace {

// A batch of estimates ends at a barrier where the workers wait for the
// slowest cell, so batches are large: up to this many cells a worker, as
// far as the byte budget allows. One worker gains nothing from waiting
// estimates and takes one cell at a time.
constexpr size_t kBatchCellsPerWorker = 8;

struct CellEstimate {
    fgrect::Geometry geometry;
    cv::Mat fg;  // the grown rectangle's new colours before the cross-fade
    int ticks = 0;
    std::exception_ptr failure;
};

// The estimate must see the calling thread's flush-to-zero and
// denormals-are-zero modes, whatever thread runs it.
class FloatModeScope {
public:
    explicit FloatModeScope(unsigned mode) : saved_(_mm_getcsr()) { _mm_setcsr(mode); }
    ~FloatModeScope() { _mm_setcsr(saved_); }
    FloatModeScope(const FloatModeScope&) = delete;
    FloatModeScope& operator=(const FloatModeScope&) = delete;

private:
    unsigned saved_;
};

// Asking for the whole grown rectangle leaves no margin to cross-fade: the
// reduction, solve, detail and replacement see the same pixels and the same
// reduction factor as the real request, and the scratch receives the
// colours that the real request would cross-fade and write.
void estimate(const cv::Rect& rect, const cv::Mat& image, const cv::Mat& alpha, CellEstimate& e) {
    e.geometry = fgrect::computeGeometry(rect, image.cols, image.rows);
    const cv::Rect& g = e.geometry.grown;
    e.fg.create(g.height, g.width, CV_8UC4);
    e.fg.setTo(cv::Scalar::all(0));
    recoverForegroundRect(cv::Rect(0, 0, g.width, g.height), image(g), alpha(g), e.fg);
}

void commit(CellEstimate& e, cv::Mat& colour) {
    cv::Mat view = colour(e.geometry.grown);
    fgrect::crossFadeAndWrite(e.fg, view, e.geometry);
}

bool overlaps(const cv::Mat& a, const cv::Mat& b) {
    if (a.empty() || b.empty()) return false;
    return a.datastart < b.dataend && b.datastart < a.dataend;
}

// The end (exclusive) of the batch that starts at `first`: whole cells, at
// most maxPartial of them partial, their grown rectangles within the byte
// budget; always at least one partial cell.
size_t batchEnd(const std::vector<RecoveryCell>& cells, size_t first, const cv::Mat& image, size_t budget,
                size_t maxPartial) {
    size_t bytes = 0, partial = 0, i = first;
    for (; i < cells.size(); ++i) {
        if (!cells[i].partial) continue;
        const cv::Rect g = fgrect::computeGeometry(cells[i].rect, image.cols, image.rows).grown;
        const size_t need = size_t(g.width) * size_t(g.height) * 4;
        if (partial > 0 && (partial >= maxPartial || bytes + need > budget)) break;
        bytes += need;
        ++partial;
    }
    return i;
}

}  // namespace

void recoverCellsInOrder(const std::vector<RecoveryCell>& cells, const cv::Mat& image, const cv::Mat& alpha,
                         cv::Mat& colour, CellProgress progress, size_t batchBytes) {
    const unsigned floatMode = _mm_getcsr();
    // A colour buffer that shares memory with the inputs would let a cell's
    // estimate read what an earlier cell wrote: then one cell at a time.
    const bool shared = overlaps(colour, image) || overlaps(colour, alpha);
    const size_t workers = size_t(std::max(1, omp_get_max_threads()));
    const size_t maxPartial = shared || workers == 1 ? 1 : kBatchCellsPerWorker * workers;

    for (size_t first = 0; first < cells.size();) {
        const size_t last = batchEnd(cells, first, image, batchBytes, maxPartial);
        std::vector<size_t> work;
        for (size_t i = first; i < last; ++i)
            if (cells[i].partial) work.push_back(i);
        std::vector<CellEstimate> estimates(last - first);

        // Cells differ in cost (edge cells, band density): dynamic hand-out.
#pragma omp parallel for schedule(dynamic, 1) if (work.size() > 1)
        for (int k = 0; k < int(work.size()); ++k) {
            CellEstimate& e = estimates[work[k] - first];
            FloatModeScope mode(floatMode);
            DivertedTicks divert(&e.ticks);
            try {
                estimate(cells[work[k]].rect, image, alpha, e);
            } catch (...) {
                e.failure = std::current_exception();
                e.fg.release();
            }
        }

        for (size_t i = first; i < last; ++i) {
            if (progress.ownLevel) progressStackPush(progress.weight);
            if (cells[i].partial) {
                CellEstimate& e = estimates[i - first];
                for (int t = 0; t < e.ticks; ++t) progressStackTick();
                if (e.failure) std::rethrow_exception(e.failure);
                commit(e, colour);
                e.fg.release();
            }
            if (progress.ownLevel) progressStackPop();
        }
        first = last;
    }
}
