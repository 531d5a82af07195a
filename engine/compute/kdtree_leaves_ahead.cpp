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
// leaf whose tile overlaps its own is solved. Whichever thread is free
// solves such leaves as soon as their systems are ready (leaves solved at
// once never overlap), and keeps what the solve overwrites until the
// leaf's turn. The turns themselves stay in order on the calling thread:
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
    // What its solve counted, returned and raised, and the alpha tile the
    // solve overwrote, kept until its turn lets the solve stand.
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

// Hands out the work of a run: the leaves' preparations in order, to the
// workers while the budget of tile pixels allows (leaves claimed and not
// yet solved: their factors, and what the workers' allocators keep of
// them, stay within it), and the solves of prepared leaves whose
// overlapping earlier leaves are solved, to any thread, lowest leaf first.
class AheadSchedule {
public:
    enum class Kind { None, Prepare, Solve };
    struct Job {
        Kind kind = Kind::None;
        int leaf = -1;
    };

    // Everything it keeps is sized here: handing out and taking back work
    // allocates nothing, so no worker can fail in it.
    AheadSchedule(std::vector<AheadLeaf>& leaves, int64_t budget)
        : leaves_(leaves), state_(leaves.size(), kWaiting), budget_(budget) {
        solvedOrder_.reserve(leaves.size());
    }

    // A worker's next job: a solve when one is ready, else the next
    // preparation the budget allows; None once the run stopped or every
    // leaf's solve is handed out.
    Job nextForWorker() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (stopped_ || solvesHandedOut_ == int(leaves_.size())) return {};
            if (const int i = lowestReady(); i >= 0) return takeSolve(i);
            if (next_ < int(leaves_.size()) && admissible(next_)) return claimPreparation();
            changed_.wait(lock);
        }
    }
    // The calling thread's next job while leaf `turn` is not done: its own
    // preparation when no worker claimed it, else any ready solve (the
    // lowest, which is `turn` once it is ready), else a preparation the
    // budget allows; None when the leaf is solved or its preparation failed.
    Job nextForTurn(int turn) {
        std::unique_lock<std::mutex> lock(mutex_);
        turn_ = turn;
        for (;;) {
            const int s = state_[size_t(turn)];
            if (s == kSolved || (s == kPrepared && leaves_[size_t(turn)].prepareFailure)) return {};
            if (next_ == turn) return claimPreparation();
            if (const int i = lowestReady(); i >= 0) return takeSolve(i);
            if (next_ < int(leaves_.size()) && admissible(next_)) return claimPreparation();
            changed_.wait(lock);
        }
    }
    // A leaf whose preparation failed is never solved: its turn raises.
    void prepared(int i) {
        std::lock_guard<std::mutex> lock(mutex_);
        state_[size_t(i)] = kPrepared;
        changed_.notify_all();
    }
    // Leaf i's alpha is written (or it failed and none will be): its
    // factor is gone, and when it succeeded the leaves waiting on it may
    // follow.
    void solved(int i, bool succeeded) {
        std::lock_guard<std::mutex> lock(mutex_);
        inFlight_ -= cost(leaves_[size_t(i)]);
        state_[size_t(i)] = kSolved;
        solvedOrder_.push_back(i);
        while (firstUnsolved_ < int(leaves_.size()) && state_[size_t(firstUnsolved_)] == kSolved) ++firstUnsolved_;
        if (succeeded) {
            for (int j : leaves_[size_t(i)].overlappingLater) --leaves_[size_t(j)].unsolvedEarlier;
        }
        changed_.notify_all();
    }
    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    // After the run: the leaves in the order their solves ended, and how
    // many were handed out before their turn came.
    const std::vector<int>& solvedOrder() const { return solvedOrder_; }
    int solvedBeforeTurn() const { return solvedBeforeTurn_; }

private:
    enum State : char { kWaiting, kPreparing, kPrepared, kSolving, kSolved };

    // Prepared, every overlapping earlier leaf solved, not handed out; -1
    // when there is none. A run holds a few hundred leaves at most.
    int lowestReady() const {
        for (size_t i = size_t(firstUnsolved_); i < leaves_.size(); ++i) {
            const AheadLeaf& leaf = leaves_[i];
            if (state_[i] == kPrepared && leaf.unsolvedEarlier == 0 && !leaf.prepareFailure) return int(i);
        }
        return -1;
    }
    bool admissible(int i) const { return inFlight_ == 0 || inFlight_ + cost(leaves_[size_t(i)]) <= budget_; }
    Job claimPreparation() {
        inFlight_ += cost(leaves_[size_t(next_)]);
        state_[size_t(next_)] = kPreparing;
        return {Kind::Prepare, next_++};
    }
    Job takeSolve(int i) {
        state_[size_t(i)] = kSolving;
        ++solvesHandedOut_;
        if (i > turn_) ++solvedBeforeTurn_;
        return {Kind::Solve, i};
    }

    std::vector<AheadLeaf>& leaves_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> state_;
    std::vector<int> solvedOrder_;
    int firstUnsolved_ = 0;  // every leaf before it is solved
    int next_ = 0;           // the next leaf to prepare
    int turn_ = 0;           // the leaf whose turn the calling thread is taking
    int solvesHandedOut_ = 0;
    int solvedBeforeTurn_ = 0;
    const int64_t budget_;
    int64_t inFlight_ = 0;
    bool stopped_ = false;
};

}  // namespace

void KDTreeTiler::solveLeavesAhead(const std::vector<const KDNode*>& nodes, int workers, const BeforeTurn& beforeTurn) {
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

    auto alphaTile = [&](const AheadLeaf& leaf) {
        const Tile& t = leaf.tile;
        return cv::Mat(height, width, CV_8UC1, alpha, size_t(alphaStep))(cv::Rect(t.x0, t.y0, t.width, t.height));
    };

    AheadSchedule schedule(leaves, aheadBudget(leaves, kAheadLargestTiles));
    const kvsparse::CallerFloatMode callerMode;

    // Any thread: the leaf's system from its known tile as its turn will
    // find it; the ticks counted and a failure kept for the turn.
    auto prepare = [&](int i) {
        AheadLeaf& leaf = leaves[size_t(i)];
        {
            const kvsparse::CallerFloatMode::Scope mode(callerMode);
            const DivertedTicks divert(&leaf.prepareTicks);
            try {
                TileColour colour = tileColour(leaf.tile);
                GIMG<uchar> known(leaf.known.cols, leaf.known.rows, leaf.known.data, int(leaf.known.step));
                prepareTileAlpha(colour.planes, &known, leaf.prepared);
            } catch (...) {
                leaf.prepareFailure = std::current_exception();
            }
            leaf.known.release();
        }
        schedule.prepared(i);
    };
    // Any thread: the solve of a ready leaf, its alpha tile kept until its
    // turn has replayed what the solve counted.
    auto solve = [&](int i) {
        AheadLeaf& leaf = leaves[size_t(i)];
        {
            const kvsparse::CallerFloatMode::Scope mode(callerMode);
            const DivertedTicks divert(&leaf.solveTicks);
            try {
                alphaTile(leaf).copyTo(leaf.alphaBefore);
                GIMG<uchar> tileAlpha = tileView(alpha, alphaStep, leaf.tile);
                leaf.solveResult = finishTileAlpha(leaf.prepared, &tileAlpha);
            } catch (...) {
                leaf.solveFailure = std::current_exception();
            }
            leaf.prepared.solver.releaseBuffers();
        }
        schedule.solved(i, !leaf.solveFailure);
    };
    auto run = [&](const AheadSchedule::Job& job) {
        if (job.kind == AheadSchedule::Kind::Prepare) prepare(job.leaf);
        else solve(job.leaf);
    };

    // The turn of leaf i, every leaf before it done and its own work done
    // or failed: what one leaf after another does, replayed.
    auto takeTurn = [&](int i) {
        AheadLeaf& leaf = leaves[size_t(i)];
        beforeTurn(size_t(i));
        appendTraceLog(" start ");
        for (int k = 0; k < leaf.prepareTicks; ++k) progressStackTick();
        if (leaf.prepareFailure) std::rethrow_exception(leaf.prepareFailure);
        for (int k = 0; k < leaf.solveTicks; ++k) progressStackTick();
        if (leaf.solveFailure) std::rethrow_exception(leaf.solveFailure);
        leaf.alphaBefore.release();  // its solve stands from here on
        endTurn(leaf.solveResult, leaf.tile);
    };
    int turn = 0;
    auto takeTurns = [&] {
        for (; turn < int(leaves.size()); ++turn) {
            for (auto job = schedule.nextForTurn(turn); job.kind != AheadSchedule::Kind::None;
                 job = schedule.nextForTurn(turn))
                run(job);
            takeTurn(turn);
        }
    };
    // A failed or cancelled turn: the leaves whose solve does not stand go
    // back, last solved first (an overlapping later leaf was solved after
    // the earlier one ended).
    auto putBackUnstandingSolves = [&] {
        const std::vector<int>& order = schedule.solvedOrder();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            AheadLeaf& leaf = leaves[size_t(*it)];
            if (leaf.alphaBefore.empty()) continue;
            leaf.alphaBefore.copyTo(alphaTile(leaf));
            if (*it != turn) ++leavesPutBack;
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
            for (auto job = schedule.nextForWorker(); job.kind != AheadSchedule::Kind::None;
                 job = schedule.nextForWorker())
                run(job);
        }
    }
    leavesSolvedEarly += schedule.solvedBeforeTurn();
    if (failure) {
        putBackUnstandingSolves();
        std::rethrow_exception(failure);
    }
}
