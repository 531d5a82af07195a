// The KD-tree leaves with their systems built ahead of their turn, and
// solved as soon as the leaves they overlap are.
//
// A leaf's system depends only on the colours and on which pixels of its
// tile are known when its turn comes, and that is fixed in advance: the
// known map at the start plus the filled rectangles of the leaves before
// it. So workers build and factorise later leaves' systems against private
// copies of their known tiles.
//
// A leaf's solve reads and writes alpha only inside its grown tile, so it
// sees the alpha one leaf after another would give it once every earlier
// leaf whose tile overlaps its own is solved. The calling thread solves
// such leaves as soon as their systems are ready, and keeps what it
// overwrites until the leaf's turn. The turns themselves stay in order:
// the trace text, the progress ticks the preparation and the solve counted,
// a failure, and the fill of the known map (which nobody reads during the
// run: the systems were built from copies) come at the leaf's turn. When a
// turn fails or a progress report cancels, the leaves solved before their
// turn are put back, so the bytes are those of one leaf after another.
#include <omp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include <opencv2/core.hpp>

#include "compute/kdtree_tiler.h"
#include "compute/tile_solve.h"
#include "core/memory_budget.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_compute.h"
#include "platform/sparse/caller_float_mode.h"

namespace {

struct AheadLeaf {
    KDTreeTiler::Tile tile{};
    cv::Mat known;  // the leaf's known tile as its turn will see it
    PreparedTile prepared;
    int prepareTicks = 0;
    std::exception_ptr prepareFailure;
    // Solved before its turn: what the solve counted and raised, and the
    // alpha tile it overwrote.
    bool solvedEarly = false;
    int solveTicks = 0;
    int solveResult = 0;
    std::exception_ptr solveFailure;
    cv::Mat alphaBefore;
    // Earlier leaves of the run whose tiles overlap this one and are not
    // solved yet; later leaves whose tiles overlap this one.
    int unsolvedEarlier = 0;
    std::vector<int> overlappingLater;
};

int64_t cost(const AheadLeaf& leaf) { return int64_t(leaf.tile.width) * leaf.tile.height; }

// A few of the run's largest tiles, so that large leaves are prepared side
// by side, unless the memory budget (a working pixel stands for about what
// a tile pixel's system takes) allows fewer; never fewer pixels than the
// tiler's floor.
int64_t aheadBudget(const std::vector<AheadLeaf>& leaves, int largestTiles) {
    int64_t largest = 0;
    for (const AheadLeaf& leaf : leaves) largest = std::max(largest, cost(leaf));
    const int64_t wanted = std::min<int64_t>(largestTiles * largest, memoryBudget());
    return std::max(KDTreeTiler::kAheadTilePixels, wanted);
}

bool tilesOverlap(const KDTreeTiler::Tile& a, const KDTreeTiler::Tile& b) {
    return a.x0 < b.x0 + b.width && b.x0 < a.x0 + a.width && a.y0 < b.y0 + b.height && b.y0 < a.y0 + a.height;
}

void linkOverlappingLeaves(std::vector<AheadLeaf>& leaves) {
    for (size_t j = 0; j < leaves.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (tilesOverlap(leaves[i].tile, leaves[j].tile)) {
                leaves[i].overlappingLater.push_back(int(j));
                ++leaves[j].unsolvedEarlier;
            }
}

// Hands the leaves out in order to the workers while the budget of tile
// pixels allows (leaves claimed and not yet solved: their factors, and what
// the workers' allocators keep of them, stay within it), and tells the
// calling thread which prepared leaves may be solved.
class AheadSchedule {
public:
    AheadSchedule(std::vector<AheadLeaf>& leaves, int64_t budget)
        : leaves_(leaves), prepared_(leaves.size(), 0), budget_(budget) {}

    // The next leaf for a worker, or -1 when none is left or the turns
    // stopped; waits while the budget is spent.
    int claimAhead() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopped_ || next_ >= int(leaves_.size())) return -1;
            if (admissible(next_)) return claim();
            changed_.wait(lock);
        }
    }
    // True when leaf i was not claimed: the calling thread prepares it.
    bool claimOwnTurn(int i) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ != i) return false;
        claim();
        return true;
    }
    // A leaf whose preparation failed is never solved: its turn raises.
    void markPrepared(int i) {
        std::lock_guard<std::mutex> lock(mutex_);
        prepared_[size_t(i)] = 1;
        if (solvableOnceReady(i)) solvable_.insert(i);
        changed_.notify_all();
    }
    void waitPrepared(int i) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return prepared_[size_t(i)] != 0; });
    }
    // The first prepared leaf after the given one whose overlapping earlier
    // leaves are solved, or -1; waits for one unless the leaf `first` is
    // prepared, or may be claimed by the calling thread.
    int nextSolvableAfter(int first) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const auto it = solvable_.upper_bound(first);
            if (it != solvable_.end()) {
                const int j = *it;
                solvable_.erase(it);
                return j;
            }
            if (prepared_[size_t(first)] != 0 || next_ == first) return -1;
            changed_.wait(lock);
        }
    }
    // Leaf i's alpha is written (or it failed and none will be): its
    // factor is gone, and when it succeeded the leaves waiting on it may
    // follow.
    void solved(int i, bool succeeded) {
        std::lock_guard<std::mutex> lock(mutex_);
        inFlight_ -= cost(leaves_[size_t(i)]);
        solvable_.erase(i);
        if (succeeded) {
            for (int j : leaves_[size_t(i)].overlappingLater) {
                --leaves_[size_t(j)].unsolvedEarlier;
                if (prepared_[size_t(j)] != 0 && solvableOnceReady(j)) solvable_.insert(j);
            }
        }
        changed_.notify_all();
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    bool solvableOnceReady(int i) const {
        const AheadLeaf& leaf = leaves_[size_t(i)];
        return leaf.unsolvedEarlier == 0 && !leaf.prepareFailure;
    }
    bool admissible(int i) const { return inFlight_ == 0 || inFlight_ + cost(leaves_[size_t(i)]) <= budget_; }
    int claim() {
        inFlight_ += cost(leaves_[size_t(next_)]);
        return next_++;
    }

    std::vector<AheadLeaf>& leaves_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> prepared_;
    std::set<int> solvable_;  // prepared, every overlapping earlier leaf solved, not itself solved
    int next_ = 0;
    const int64_t budget_;
    int64_t inFlight_ = 0;
    bool stopped_ = false;
};

}  // namespace

void KDTreeTiler::solveLeavesAhead(const std::vector<const KDNode*>& nodes, int workers,
                                   const BeforeTurn& beforeTurn) {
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
    linkOverlappingLeaves(leaves);

    auto prepare = [&](AheadLeaf& leaf) {
        TileColour colour = tileColour(leaf.tile);
        GIMG<uchar> known(leaf.known.cols, leaf.known.rows, leaf.known.data, int(leaf.known.step));
        prepareTileAlpha(colour.planes, &known, leaf.prepared);
        leaf.known.release();
    };
    auto alphaTile = [&](const AheadLeaf& leaf) {
        const Tile& t = leaf.tile;
        return cv::Mat(height, width, CV_8UC1, alpha, size_t(alphaStep))(cv::Rect(t.x0, t.y0, t.width, t.height));
    };
    auto solve = [&](AheadLeaf& leaf) {
        GIMG<uchar> tileAlpha = tileView(alpha, alphaStep, leaf.tile);
        const int r = finishTileAlpha(leaf.prepared, &tileAlpha);
        leaf.prepared.solver.releaseBuffers();
        return r;
    };

    AheadSchedule schedule(leaves, aheadBudget(leaves, kAheadLargestTiles));
    const kvsparse::CallerFloatMode callerMode;

    // Worker: prepares claimed leaves, counting their ticks and keeping
    // their failures for the turn.
    auto prepareAhead = [&](int i) {
        AheadLeaf& leaf = leaves[size_t(i)];
        {
            const kvsparse::CallerFloatMode::Scope mode(callerMode);
            const DivertedTicks divert(&leaf.prepareTicks);
            try {
                prepare(leaf);
            } catch (...) {
                leaf.prepareFailure = std::current_exception();
            }
        }
        schedule.markPrepared(i);
    };

    // Calling thread: a later leaf solved before its turn, its alpha tile
    // kept until then.
    std::vector<int> solvedEarly;  // in the order solved
    auto solveEarly = [&](int j) {
        AheadLeaf& leaf = leaves[size_t(j)];
        alphaTile(leaf).copyTo(leaf.alphaBefore);
        leaf.solvedEarly = true;
        solvedEarly.push_back(j);
        {
            const DivertedTicks divert(&leaf.solveTicks);
            try {
                leaf.solveResult = solve(leaf);
            } catch (...) {
                leaf.solveFailure = std::current_exception();
            }
        }
        schedule.solved(j, !leaf.solveFailure);
    };
    // A failed or cancelled turn: the leaves solved early go back, last
    // first, unless their turn already came.
    auto putBackSolvedEarly = [&] {
        for (auto it = solvedEarly.rbegin(); it != solvedEarly.rend(); ++it) {
            AheadLeaf& leaf = leaves[size_t(*it)];
            if (leaf.alphaBefore.empty()) continue;
            leaf.alphaBefore.copyTo(alphaTile(leaf));
            ++leavesPutBack;
        }
    };

    // The turn of leaf i, every leaf before it done: what one leaf after
    // another does, with what was done early replayed.
    auto takeTurn = [&](int i) {
        AheadLeaf& leaf = leaves[size_t(i)];
        beforeTurn(size_t(i));
        appendTraceLog(" start ");
        bool preparedHere = false;
        if (!leaf.solvedEarly) {
            preparedHere = schedule.claimOwnTurn(i);
            if (preparedHere)
                prepare(leaf);
            else
                schedule.waitPrepared(i);
        }
        if (!preparedHere) {
            for (int k = 0; k < leaf.prepareTicks; ++k) progressStackTick();
            if (leaf.prepareFailure) std::rethrow_exception(leaf.prepareFailure);
        }
        int r = 0;
        if (leaf.solvedEarly) {
            for (int k = 0; k < leaf.solveTicks; ++k) progressStackTick();
            if (leaf.solveFailure) std::rethrow_exception(leaf.solveFailure);
            r = leaf.solveResult;
            leaf.alphaBefore.release();  // its solve stands from here on
        } else {
            r = solve(leaf);
            schedule.solved(i, true);
        }
        endTurn(r, leaf.tile);
    };

    auto takeTurns = [&] {
        for (int turn = 0; turn < int(leaves.size()); ++turn) {
            // Until leaf `turn` is ready, solve later leaves that may be.
            while (!leaves[size_t(turn)].solvedEarly) {
                const int j = schedule.nextSolvableAfter(turn);
                if (j < 0) break;
                solveEarly(j);
            }
            takeTurn(turn);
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
    leavesSolvedEarly += int(solvedEarly.size());
    if (failure) {
        putBackSolvedEarly();
        std::rethrow_exception(failure);
    }
}
