// Inside the kit: the graph of a symmetric system split by nested node
// bisection into parts that can be factorised independently, and the
// separators between them.
#pragma once

#include <vector>

#include "platform/sparse/direct_factor.h"

namespace kvsparse {

// Both triangles of the pattern, without the diagonal; each neighbour keeps
// the index of its value in the lower triangle it came from.
struct SymmetricGraph {
    int n = 0;
    std::vector<int> start;      // n + 1
    std::vector<int> neighbour;  // ascending within each vertex
    std::vector<int> entry;      // value index of each neighbour
    std::vector<int> diagonal;   // value index of each diagonal, -1 when absent
};

SymmetricGraph symmetricGraph(const LowerCsc& a);

// One part of the split. A leaf eliminates a connected stretch of the
// system; an inner node eliminates the separator between its two children.
struct PartNode {
    std::vector<int> pivots;    // variables eliminated here, ascending
    std::vector<int> boundary;  // ancestors' separator variables coupled to this subtree, ascending
    int parent = -1;
    int child[2] = {-1, -1};
    bool isLeaf() const { return child[0] < 0; }
};

// Bisects `levels` deep, stopping where a bisection would not pay (no cut
// near the middle, or a separator too large for the dense work it costs). Nodes come
// children first, the root last. Fewer than three nodes: no useful split.
std::vector<PartNode> bisectNested(const SymmetricGraph& g, int levels);

}  // namespace kvsparse
