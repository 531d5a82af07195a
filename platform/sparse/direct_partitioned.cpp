// Cholesky of a large system split by nested bisection. The parts factorise
// at once on threads of their own (CHOLMOD, each with the separator
// variables it touches ordered last), then the separators densely, children
// before parents. It is the whole system's factor under another ordering, so
// solutions differ from the whole factor's by rounding only. A system too
// small to split, one that does not split usefully, or one whose parts
// break down (semi-definite or indefinite systems) goes to a factor of the
// whole system instead.
#include <exception>
#include <functional>
#include <thread>

#include <omp.h>

#include "platform/sparse/boundary_last_factor.h"
#include "platform/sparse/cholmod_support.h"
#include "platform/sparse/direct_factor.h"
#include "platform/sparse/partition_tree.h"
#include "platform/sparse/separator_front.h"
#include "platform/sparse/sparse_threads.h"

namespace kvsparse {
namespace {

// At most eight parts, one per core of a typical machine.
constexpr int kMostBisectionLevels = 3;

int bisectionLevels(int n, int smallestPart) {
    int levels = 0;
    while (levels < kMostBisectionLevels && (n >> (levels + 1)) >= smallestPart) ++levels;
    return levels;
}

// Runs jobs(0..count-1), on threads of their own when the kit has workers;
// returns the first error in job order. What a job throws is rethrown here.
int runJobs(int count, const std::function<int(int)>& job) {
    std::vector<int> result(size_t(count), kDirectOk);
    if (threadCount() <= 1 || count <= 1) {
        for (int i = 0; i < count; ++i) result[size_t(i)] = job(i);
    } else {
        std::vector<std::exception_ptr> thrown(static_cast<size_t>(count));
        auto guarded = [&](int i) {
            // CHOLMOD's own teams would crowd the cores the parts already use.
            const int savedThreads = omp_get_max_threads();
            omp_set_num_threads(1);
            try {
                result[size_t(i)] = job(i);
            } catch (...) {
                thrown[size_t(i)] = std::current_exception();
            }
            omp_set_num_threads(savedThreads);
        };
        std::vector<std::thread> threads;
        for (int i = 1; i < count; ++i) threads.emplace_back(guarded, i);
        guarded(0);
        for (auto& t : threads) t.join();
        for (auto& e : thrown)
            if (e) std::rethrow_exception(e);
    }
    for (int r : result)
        if (r != kDirectOk) return r;
    return kDirectOk;
}

class PartitionedFactor final : public DirectFactor {
public:
    PartitionedFactor(DirectFactorMaker whole, int smallestPart) : makeWhole_(whole), smallestPart_(smallestPart) {
        configureCholmodOnce();
    }

    int analyse(const LowerCsc& a) override {
        clear();
        const int levels = bisectionLevels(a.n, smallestPart_);
        if (levels == 0) return analyseWhole(a);
        graph_ = symmetricGraph(a);
        nodes_ = bisectNested(graph_, levels);
        if (nodes_.empty()) return analyseWhole(a);
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (nodes_[i].isLeaf()) {
                leafOf_.push_back(int(leaves_.size()));
                leafNodes_.push_back(int(i));
                leaves_.push_back(std::make_unique<BoundaryLastFactor>());
            } else {
                leafOf_.push_back(-1);
            }
        }
        fronts_.resize(nodes_.size());
        const int err = runJobs(int(leaves_.size()), [&](int k) {
            const PartNode& node = nodes_[size_t(leafNodes_[size_t(k)])];
            return leaves_[size_t(k)]->analyse(graph_, node.pivots, node.boundary);
        });
        if (err == kDirectReorderingFailed) return analyseWhole(a);
        if (err != kDirectOk) return err;
        placeChildren();
        return kDirectOk;
    }

    int factorise(const LowerCsc& a, double shift) override {
        if (whole_) return whole_->factorise(a, shift);
        if (nodes_.empty()) return kDirectInputInvalid;
        leafUpdates_.assign(nodes_.size(), Eigen::MatrixXd());
        int err = runJobs(int(leaves_.size()), [&](int k) {
            BoundaryLastFactor& leaf = *leaves_[size_t(k)];
            const int e = leaf.factorise(a, shift);
            if (e == kDirectOk) leafUpdates_[size_t(leafNodes_[size_t(k)])] = leaf.separatorUpdate();
            return e;
        });
        // Separators level by level from the bottom; those of one level are
        // independent of each other.
        for (size_t level = separatorLevels_.size(); level-- > 0 && err == kDirectOk;) {
            const std::vector<int>& fronts = separatorLevels_[level];
            err =
                runJobs(int(fronts.size()), [&](int k) { return factoriseFront(size_t(fronts[size_t(k)]), a, shift); });
        }
        leafUpdates_.clear();
        if (err == kDirectZeroPivot) {
            // Breakdowns are the whole factor's to handle (shift, then LDL').
            err = analyseWhole(a);
            if (err == kDirectOk) err = whole_->factorise(a, shift);
        }
        return err;
    }

    int solve(const double* rhs, double* x) override {
        if (whole_) return whole_->solve(rhs, x);
        if (nodes_.empty()) return kDirectInputInvalid;
        std::vector<std::vector<double>> kept(leaves_.size());
        std::vector<Eigen::VectorXd> handedUp(nodes_.size());
        int err = runJobs(int(leaves_.size()), [&](int k) {
            return leaves_[size_t(k)]->forward(rhs, kept[size_t(k)], handedUp[size_t(leafNodes_[size_t(k)])]);
        });
        if (err != kDirectOk) return err;
        std::vector<Eigen::VectorXd> fronts(nodes_.size());
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (nodes_[i].isLeaf()) continue;
            const std::vector<int>& pivots = nodes_[i].pivots;
            Eigen::VectorXd& f = fronts[i];
            f = Eigen::VectorXd::Zero(Eigen::Index(pivots.size() + nodes_[i].boundary.size()));
            for (size_t k = 0; k < pivots.size(); ++k) f(Eigen::Index(k)) = rhs[pivots[k]];
            for (int c = 0; c < 2; ++c) {
                const Eigen::VectorXd& up = handedUp[size_t(nodes_[i].child[c])];
                const std::vector<int>& at = childPositions_[i][size_t(c)];
                for (Eigen::Index k = 0; k < up.size(); ++k) f(at[size_t(k)]) += up(k);
            }
            fronts_[i].forward(f);
            handedUp[i] = f.tail(Eigen::Index(nodes_[i].boundary.size()));
        }
        for (size_t i = nodes_.size(); i-- > 0;)
            if (!nodes_[i].isLeaf()) fronts_[i].backward(fronts[i], x);
        return runJobs(int(leaves_.size()), [&](int k) { return leaves_[size_t(k)]->backward(kept[size_t(k)], x); });
    }

private:
    void clear() {
        whole_.reset();
        nodes_.clear();
        leaves_.clear();
        leafOf_.clear();
        leafNodes_.clear();
        fronts_.clear();
        childPositions_.clear();
        separatorLevels_.clear();
    }

    int analyseWhole(const LowerCsc& a) {
        clear();
        graph_ = SymmetricGraph();
        whole_ = makeWhole_();
        whole_->mtype = mtype;
        return whole_->analyse(a);
    }

    int factoriseFront(size_t i, const LowerCsc& a, double shift) {
        std::vector<UpdateView> childUpdates;
        std::vector<const std::vector<int>*> positions;
        for (int c = 0; c < 2; ++c) {
            childUpdates.push_back(updateOf(nodes_[i].child[c]));
            positions.push_back(&childPositions_[i][size_t(c)]);
        }
        const int err = fronts_[i].factorise(graph_, a, shift, childUpdates, positions);
        for (int c : nodes_[i].child) leafUpdates_[size_t(c)] = Eigen::MatrixXd();
        return err;
    }

    UpdateView updateOf(int node) const {
        if (leafOf_[size_t(node)] < 0) return fronts_[size_t(node)].separatorUpdate();
        const Eigen::MatrixXd& u = leafUpdates_[size_t(node)];
        return {u.data(), int(u.rows()), int(u.rows())};
    }

    // Each separator's front, and where its children's boundaries sit in it.
    void placeChildren() {
        childPositions_.assign(nodes_.size(), {});
        std::vector<int> depth(nodes_.size(), 0);
        for (size_t i = nodes_.size(); i-- > 0;)
            if (nodes_[i].parent >= 0) depth[i] = depth[size_t(nodes_[i].parent)] + 1;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (nodes_[i].isLeaf()) continue;
            if (separatorLevels_.size() <= size_t(depth[i])) separatorLevels_.resize(size_t(depth[i]) + 1);
            separatorLevels_[size_t(depth[i])].push_back(int(i));
            fronts_[i].setVariables(nodes_[i].pivots, nodes_[i].boundary);
            for (int c : nodes_[i].child) childPositions_[i].push_back(fronts_[i].positionsOf(boundaryOrder(c)));
        }
    }

    const std::vector<int>& boundaryOrder(int node) const {
        const int leaf = leafOf_[size_t(node)];
        return leaf >= 0 ? leaves_[size_t(leaf)]->boundaryOrder() : fronts_[size_t(node)].boundaryOrder();
    }

    SymmetricGraph graph_;
    std::vector<PartNode> nodes_;
    std::vector<std::unique_ptr<BoundaryLastFactor>> leaves_;
    std::vector<int> leafOf_, leafNodes_;
    std::vector<SeparatorFront> fronts_;
    std::vector<std::vector<std::vector<int>>> childPositions_;
    std::vector<std::vector<int>> separatorLevels_;  // separator nodes by depth
    std::vector<Eigen::MatrixXd> leafUpdates_;       // by node, until the separator above is factorised
    DirectFactorMaker makeWhole_;
    int smallestPart_;
    std::unique_ptr<DirectFactor> whole_;
};

}  // namespace

std::unique_ptr<DirectFactor> makePartitionedFactor(DirectFactorMaker whole, int smallestPart) {
    return std::make_unique<PartitionedFactor>(whole, smallestPart);
}

}  // namespace kvsparse
