// The KD-tree leaves with their systems built ahead of their turn.
//
// A leaf's system depends only on the colours and on which pixels of its
// tile are known when its turn comes, and that is fixed in advance: the
// known map at the start plus the filled rectangles of the leaves before
// it. Only the right-hand side (the alpha of the band, which earlier leaves
// write), the solve and what follows must wait for the turn. So workers
// build and factorise later leaves' systems against private copies of
// their known tiles, while the calling thread takes the turns in order:
// it replays the ticks the preparation counted, solves, writes and marks
// the leaf known, as one leaf after another would. A failure of a
// preparation is raised at its leaf's turn.
#include <omp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

#include "compute/kdtree_tiler.h"
#include "compute/tile_solve.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_compute.h"
#include "platform/sparse/caller_float_mode.h"

namespace {

// Leaves claimed but not yet solved may cover a budget of tile pixels in all
// (a leaf is always allowed when none is): enough to keep the workers busy,
// few enough that the factors waiting for their turn, and what the workers'
// allocators keep of them, stay small.
struct AheadLeaf {
    KDTreeTiler::Tile tile{};
    cv::Mat known;  // the leaf's known tile as its turn will see it
    PreparedTile prepared;
    int ticks = 0;
    std::exception_ptr failure;
};

// Hands the leaves out in order: to the workers while the budget allows,
// to the calling thread at a turn nobody has claimed.
class AheadSchedule {
public:
    explicit AheadSchedule(const std::vector<AheadLeaf>& leaves) : ready_(leaves.size(), 0) {
        cost_.reserve(leaves.size());
        for (const AheadLeaf& leaf : leaves) cost_.push_back(int64_t(leaf.tile.width) * leaf.tile.height);
        for (int64_t c : cost_) maxCost_ = std::max(maxCost_, c);
    }

    // The next leaf for a worker, or -1 when none is left or the turns
    // stopped; waits while the budget is spent.
    int claimAhead() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopped_ || next_ >= int(cost_.size())) return -1;
            if (admissible(next_)) return claim();
            changed_.wait(lock);
        }
    }
    // True when leaf i, whose turn it is, was not claimed: the caller
    // prepares it itself.
    bool claimOwnTurn(int i) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ != i) return false;
        claim();
        return true;
    }
    void markReady(int i) {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_[size_t(i)] = 1;
        changed_.notify_all();
    }
    void waitReady(int i) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_[size_t(i)] != 0; });
    }
    void finished(int i) {
        std::lock_guard<std::mutex> lock(mutex_);
        inFlight_ -= cost_[size_t(i)];
        changed_.notify_all();
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    bool admissible(int i) const { return inFlight_ == 0 || inFlight_ + cost_[size_t(i)] <= budget(); }
    // Two of the run's largest tiles, so that a large leaf is prepared
    // beside another; never fewer pixels than the tiler's budget.
    int64_t budget() const { return std::max(KDTreeTiler::kAheadTilePixels, 2 * maxCost_); }
    int claim() {
        inFlight_ += cost_[size_t(next_)];
        return next_++;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int64_t> cost_;
    std::vector<char> ready_;
    int next_ = 0;
    int64_t inFlight_ = 0;
    int64_t maxCost_ = 0;
    bool stopped_ = false;
};

}  // namespace

void KDTreeTiler::solveLeavesAhead(const std::vector<const KDNode*>& nodes, int workers) {
    // Each leaf's known tile as its turn will find it, from a copy of the
    // map that takes every leaf's fill in turn order.
    std::vector<AheadLeaf> leaves(nodes.size());
    {
        cv::Mat future;
        cv::Mat(height, width, CV_8UC1, knownMap, size_t(knownMapStep)).copyTo(future);
        for (size_t i = 0; i < nodes.size(); ++i) {
            AheadLeaf& leaf = leaves[i];
            leaf.tile = grownTile(nodes[i]);
            const Tile& t = leaf.tile;
            future(cv::Rect(t.x0, t.y0, t.width, t.height)).copyTo(leaf.known);
            markLeafSolved(t, future.data, int(future.step));
        }
    }

    auto prepare = [&](AheadLeaf& leaf) {
        TileColour colour = tileColour(leaf.tile);
        GIMG<uchar> known(leaf.known.cols, leaf.known.rows, leaf.known.data, int(leaf.known.step));
        prepareTileAlpha(colour.planes, &known, leaf.prepared);
        leaf.known.release();
    };

    AheadSchedule schedule(leaves);
    const kvsparse::CallerFloatMode callerMode;

    // Worker: prepares claimed leaves, counting their ticks and keeping
    // their failures for the turn.
    auto prepareAhead = [&](int i) {
        AheadLeaf& leaf = leaves[size_t(i)];
        {
            const kvsparse::CallerFloatMode::Scope mode(callerMode);
            const DivertedTicks divert(&leaf.ticks);
            try {
                prepare(leaf);
            } catch (...) {
                leaf.failure = std::current_exception();
            }
        }
        schedule.markReady(i);
    };

    // Calling thread: the turns, in order.
    auto takeTurns = [&] {
        for (size_t i = 0; i < leaves.size(); ++i) {
            AheadLeaf& leaf = leaves[i];
            appendTraceLog(" start ");
            if (schedule.claimOwnTurn(int(i))) {
                prepare(leaf);
            } else {
                schedule.waitReady(int(i));
                for (int k = 0; k < leaf.ticks; ++k) progressStackTick();
                if (leaf.failure) std::rethrow_exception(leaf.failure);
            }
            GIMG<uchar> tileAlpha = tileView(alpha, alphaStep, leaf.tile);
            const int r = finishTileAlpha(leaf.prepared, &tileAlpha);
            appendTraceLog(r == ENGINE_OK ? " compAlphaKDTree good \n" : " compAlphaKDTree problem \n");
            progressStackTick();
            // Whatever the solve found, the leaf now counts as known.
            markLeafSolved(leaf.tile, knownMap, knownMapStep);
            leaf.prepared.solver.releaseBuffers();
            schedule.finished(int(i));
        }
    };

    std::exception_ptr failure;
#pragma omp parallel num_threads(workers)
    {
        if (omp_get_thread_num() == 0) {
            try {
                takeTurns();
            } catch (...) {
                failure = std::current_exception();
            }
            schedule.stop();
        } else {
            for (int i = schedule.claimAhead(); i >= 0; i = schedule.claimAhead()) prepareAhead(i);
        }
    }
    if (failure) std::rethrow_exception(failure);
}
