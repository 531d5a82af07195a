// Inside the kit: one factorisation backend of the direct solver. It holds
// the symmetric matrix as the lower triangle in zero-based compressed sparse
// columns (the caller's upper-triangle rows read column-wise) in double.
#pragma once

#include <memory>
#include <vector>

#include "platform/sparse/direct_solve.h"

namespace kvsparse {

struct LowerCsc {
    int n = 0;
    std::vector<int> colStart;  // n + 1
    std::vector<int> rowIndex;  // row of each element, >= its column
    std::vector<double> values;
};

class DirectFactor {
public:
    virtual ~DirectFactor() = default;
    // Symbolic analysis of the pattern; returns 0 or a DirectError.
    virtual int analyse(const LowerCsc& a) = 0;
    // Numerical factorisation of a + shift * I. 0 on success,
    // kDirectZeroPivot when the matrix (so shifted) has no stable factor,
    // kDirectOutOfMemory, or another DirectError.
    virtual int factorise(const LowerCsc& a, double shift) = 0;
    // x = factor^-1 rhs for one vector of n; in place allowed. Several
    // solves may run at once on one factor (they only read it).
    virtual int solve(const double* rhs, double* x) = 0;

    LowerCsc matrix;
    int mtype = -2;
    bool analysed = false;
    bool factorised = false;
};

std::unique_ptr<DirectFactor> makeCholmodFactor();
std::unique_ptr<DirectFactor> makeEigenLdltFactor();
// Splits into parts of at least `smallestPart` unknowns (smaller ones
// spend their time on the dense blocks of the separators they touch rather
// than on their own), at most eight. `whole` makes the factor a system gets
// when it is too small to split, does not split usefully, or a part of it
// breaks down.
using DirectFactorMaker = std::unique_ptr<DirectFactor> (*)();
constexpr int kPartitionedSmallestPart = 12000;
std::unique_ptr<DirectFactor> makePartitionedFactor(DirectFactorMaker whole = makeCholmodFactor,
                                                    int smallestPart = kPartitionedSmallestPart);

}  // namespace kvsparse
