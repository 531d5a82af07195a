#include "platform/sparse/partition_tree.h"

#include <algorithm>
#include <cmath>

namespace kvsparse {
namespace {

// A separator's variables end in dense blocks whose factorisation grows with
// the cube of their number: past these the dense work outweighs the split.
constexpr double kLargestSeparatorShare = 0.05;
constexpr int kLargestSeparator = 3000;

// Breadth-first levels over the subgraph of `vars`, every component from a
// far-out vertex. No edge skips a level, so each level separates the levels
// before it from those after it, and a band's levels are its cross-sections.
// (METIS's node bisector found separators only 5 % smaller on the engine's
// systems and took about four times as long.)
struct Levels {
    std::vector<int> order;         // variables level by level
    std::vector<int> start;         // first position of each level in order
    std::vector<int> componentEnd;  // level after each component's last
};

// One breadth-first sweep from `root` over the variables marked `from`,
// marking them `to`; returns the last level's first position.
size_t sweep(const SymmetricGraph& g, int root, std::vector<int>& mark, int from, int to, Levels& out) {
    const size_t first = out.order.size();
    out.order.push_back(root);
    mark[size_t(root)] = to;
    size_t head = first, levelStart = first;
    while (head < out.order.size()) {
        levelStart = head;
        out.start.push_back(int(head));
        const size_t levelEnd = out.order.size();
        for (; head < levelEnd; ++head) {
            const int v = out.order[head];
            for (int e = g.start[size_t(v)]; e < g.start[size_t(v) + 1]; ++e) {
                const int w = g.neighbour[size_t(e)];
                if (mark[size_t(w)] != from) continue;
                mark[size_t(w)] = to;
                out.order.push_back(w);
            }
        }
    }
    return levelStart;
}

Levels levelsOf(const SymmetricGraph& g, const std::vector<int>& vars, std::vector<int>& mark) {
    // mark: 0 outside, 1 unvisited, 2 reached by the trial sweep, 3 placed.
    for (int v : vars) mark[size_t(v)] = 1;
    Levels levels, trial;
    for (int v : vars) {
        if (mark[size_t(v)] != 1) continue;
        // A trial sweep finds a far-out vertex of the component to start from.
        trial.order.clear();
        trial.start.clear();
        const size_t last = sweep(g, v, mark, 1, 2, trial);
        int root = trial.order[last];
        auto degree = [&](int w) { return g.start[size_t(w) + 1] - g.start[size_t(w)]; };
        for (size_t k = last; k < trial.order.size(); ++k)
            if (degree(trial.order[k]) < degree(root)) root = trial.order[k];
        sweep(g, root, mark, 2, 3, levels);
        levels.componentEnd.push_back(int(levels.start.size()));
    }
    levels.start.push_back(int(levels.order.size()));
    for (int v : vars) mark[size_t(v)] = 0;
    return levels;
}

struct Cut {
    int level = -1;
    bool gap = false;  // between two components: no separator
    int size = 0;
    double balance = 1.0;
};

// The cuts of a level structure: each level, and each gap between components.
std::vector<Cut> cutsOf(const Levels& levels) {
    const int m = int(levels.order.size());
    const int levelCount = int(levels.start.size()) - 1;
    std::vector<Cut> cuts;
    auto add = [&](int level, bool gap) {
        const int before = levels.start[size_t(level)];
        const int size = gap ? 0 : levels.start[size_t(level) + 1] - before;
        const int after = m - before - size;
        if (before > 0 && after > 0) cuts.push_back({level, gap, size, std::fabs(before - after) / double(m)});
    };
    for (int level = 0; level < levelCount; ++level) add(level, false);
    for (int end : levels.componentEnd)
        if (end < levelCount) add(end, true);
    return cuts;
}

// Splits `vars` at a small cut near the middle: the larger part's
// factorisation sets the pace, the separator's size the dense work. Side of
// each variable: 0, 1, or 2 for the separator.
bool bisect(const SymmetricGraph& g, const std::vector<int>& vars, std::vector<int>& mark, std::vector<int>& sideOf) {
    const Levels levels = levelsOf(g, vars, mark);
    const std::vector<Cut> cuts = cutsOf(levels);
    const double m = double(vars.size());
    for (double limit : {0.15, 0.4}) {
        int smallest = -1;
        for (const Cut& c : cuts)
            if (c.balance <= limit && (smallest < 0 || c.size < smallest)) smallest = c.size;
        if (smallest < 0) continue;
        if (smallest > kLargestSeparator || smallest > kLargestSeparatorShare * m) return false;
        // Among cuts little larger than the smallest, the most even.
        const Cut* best = nullptr;
        for (const Cut& c : cuts)
            if (c.balance <= limit && c.size <= smallest + smallest / 5 && (!best || c.balance < best->balance))
                best = &c;
        const int cut = levels.start[size_t(best->level)];
        const int cutEnd = best->gap ? cut : levels.start[size_t(best->level) + 1];
        for (int k = 0; k < int(levels.order.size()); ++k)
            sideOf[size_t(levels.order[size_t(k)])] = k < cut ? 0 : k < cutEnd ? 2 : 1;
        return true;
    }
    return false;
}

class Splitter {
public:
    explicit Splitter(const SymmetricGraph& g) : g_(g), mark_(size_t(g.n), 0), side_(size_t(g.n), 0) {}

    // Adds the subtree of `vars` and returns its root's index.
    int split(std::vector<int> vars, int levels) {
        if (levels > 0 && bisect(g_, vars, mark_, side_)) {
            std::vector<int> parts[3];
            for (int v : vars) parts[side_[size_t(v)]].push_back(v);
            vars.clear();
            vars.shrink_to_fit();
            const int left = split(std::move(parts[0]), levels - 1);
            const int right = split(std::move(parts[1]), levels - 1);
            nodes.emplace_back();
            PartNode& node = nodes.back();
            node.pivots = std::move(parts[2]);
            node.child[0] = left;
            node.child[1] = right;
            const int self = int(nodes.size()) - 1;
            nodes[size_t(left)].parent = self;
            nodes[size_t(right)].parent = self;
            return self;
        }
        nodes.emplace_back();
        nodes.back().pivots = std::move(vars);
        return int(nodes.size()) - 1;
    }

    std::vector<PartNode> nodes;

private:
    const SymmetricGraph& g_;
    std::vector<int> mark_, side_;
};

bool isWithin(const std::vector<PartNode>& nodes, int node, int subtree) {
    for (; node >= 0; node = nodes[size_t(node)].parent)
        if (node == subtree) return true;
    return false;
}

// Everything a subtree couples to outside itself lies in its ancestors'
// separators; children come before parents, so theirs are known. Each
// variable met is judged once per node; the boundary is kept ascending.
void findBoundaries(const SymmetricGraph& g, std::vector<PartNode>& nodes) {
    std::vector<int> owner(size_t(g.n), -1);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (int v : nodes[i].pivots) owner[size_t(v)] = int(i);
    std::vector<int> seenBy(size_t(g.n), -1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        PartNode& node = nodes[i];
        const int self = int(i);
        auto consider = [&](int v) {
            if (seenBy[size_t(v)] == self) return;
            seenBy[size_t(v)] = self;
            if (!isWithin(nodes, owner[size_t(v)], self)) node.boundary.push_back(v);
        };
        for (int v : node.pivots) {
            seenBy[size_t(v)] = self;  // its own pivots are inside
            for (int e = g.start[size_t(v)]; e < g.start[size_t(v) + 1]; ++e) consider(g.neighbour[size_t(e)]);
        }
        for (int c : node.child)
            if (c >= 0)
                for (int v : nodes[size_t(c)].boundary) consider(v);
        std::sort(node.boundary.begin(), node.boundary.end());
    }
}

}  // namespace

SymmetricGraph symmetricGraph(const LowerCsc& a) {
    SymmetricGraph g;
    g.n = a.n;
    g.diagonal.assign(size_t(a.n), -1);
    std::vector<int> degree(size_t(a.n) + 1, 0);
    for (int j = 0; j < a.n; ++j)
        for (int e = a.colStart[size_t(j)]; e < a.colStart[size_t(j) + 1]; ++e) {
            const int i = a.rowIndex[size_t(e)];
            if (i == j) continue;
            ++degree[size_t(i)];
            ++degree[size_t(j)];
        }
    g.start.assign(size_t(a.n) + 1, 0);
    for (int v = 0; v < a.n; ++v) g.start[size_t(v) + 1] = g.start[size_t(v)] + degree[size_t(v)];
    g.neighbour.resize(size_t(g.start.back()));
    g.entry.resize(size_t(g.start.back()));
    std::vector<int> next(g.start.begin(), g.start.end() - 1);
    // Column by column: each vertex receives its smaller neighbours first and
    // in order, then its larger ones in order, so every list is ascending.
    for (int j = 0; j < a.n; ++j)
        for (int e = a.colStart[size_t(j)]; e < a.colStart[size_t(j) + 1]; ++e) {
            const int i = a.rowIndex[size_t(e)];
            if (i == j) {
                g.diagonal[size_t(j)] = e;
                continue;
            }
            g.neighbour[size_t(next[size_t(i)])] = j;
            g.entry[size_t(next[size_t(i)]++)] = e;
        }
    for (int j = 0; j < a.n; ++j)
        for (int e = a.colStart[size_t(j)]; e < a.colStart[size_t(j) + 1]; ++e) {
            const int i = a.rowIndex[size_t(e)];
            if (i == j) continue;
            g.neighbour[size_t(next[size_t(j)])] = i;
            g.entry[size_t(next[size_t(j)]++)] = e;
        }
    return g;
}

std::vector<PartNode> bisectNested(const SymmetricGraph& g, int levels) {
    Splitter splitter(g);
    std::vector<int> all(size_t(g.n));
    for (int v = 0; v < g.n; ++v) all[size_t(v)] = v;
    splitter.split(std::move(all), levels);
    if (splitter.nodes.size() < 3) return {};
    findBoundaries(g, splitter.nodes);
    return std::move(splitter.nodes);
}

}  // namespace kvsparse
