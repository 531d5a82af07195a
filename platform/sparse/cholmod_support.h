// Inside the kit: what every use of CHOLMOD here shares.
#pragma once

#include <cholmod.h>

namespace kvsparse {

// Before the first use of CHOLMOD: OpenBLAS, when it is the BLAS loaded,
// runs on the calling thread, and CHOLMOD's large blocks are offered huge
// pages (see the definitions for why).
void configureCholmodOnce();

// CHOLMOD opens a team of fixed size for each large supernode. Letting the
// runtime size those teams by the machine's load keeps a busy machine from
// paying a stalled barrier per supernode; on an idle one nothing changes.
class DynamicTeams {
public:
    DynamicTeams();
    ~DynamicTeams();
    DynamicTeams(const DynamicTeams&) = delete;
    DynamicTeams& operator=(const DynamicTeams&) = delete;

private:
    int saved_;
};

// A parameter block of its own, quiet, raising nothing, its supernodes
// merged more freely than CHOLMOD's default (see the definition).
struct CholmodCommon {
    CholmodCommon();
    ~CholmodCommon();
    CholmodCommon(const CholmodCommon&) = delete;
    CholmodCommon& operator=(const CholmodCommon&) = delete;
    cholmod_common block{};
};

// CHOLMOD's view of a symmetric matrix held as its lower triangle in
// zero-based, sorted compressed columns; no values: the pattern alone.
cholmod_sparse lowerTriangleView(int n, const int* colStart, const int* rowIndex, const double* values);

// The kit's error for a CHOLMOD call that failed, by the status it left.
int directErrorOf(const cholmod_common& common);

}  // namespace kvsparse
