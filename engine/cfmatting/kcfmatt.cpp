#include "cfmatting/kcfmatt.h"

KCFMatt::~KCFMatt() { releaseAll(); }

void KCFMatt::releaseTriplets() {}
void KCFMatt::releaseAll() {}

int KCFMatt::solveUnknown(const uchar* const*, int, int, int, uchar*, int, uchar*, int) { return 4; }
void KCFMatt::maskNeighbourhood3x3(IMG<uchar, 1>&) {}
int KCFMatt::buildLaplacian(IMG<uchar, 1>&, const uchar* const*, int, int* entryCount) {
    *entryCount = 0;
    return 4;
}
int KCFMatt::solve(int, int, int, IMG<uchar, 1>&, IMG<uchar, 1>&, IMG<uchar, 1>&) { return 0; }

int64_t KCFMatt::entryCapacity(int, int, double) { return 0; }
int64_t KCFMatt::bandVariableCount(int, int, double) { return 0; }
void KCFMatt::checkEntryCapacity(int64_t c) {
    if (c > kMaxEntries) throw int(-1);
}
void KCFMatt::checkVariableCount(int64_t n) {
    if (n > kMaxVariables) throw int(-1);
}
