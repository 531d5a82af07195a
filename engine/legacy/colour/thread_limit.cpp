/*
 * Caps the OpenMP thread count for later parallel regions between 1 and the current maximum,
 * keeping the previous count in one file-wide variable.
 */
#include "legacy/colour/thread_limit.h"

#include <omp.h>

#include <algorithm>

namespace kvlegacy {
namespace {

constexpr int kSavedBeforeAnyLimit = 4;
int savedThreadCount = kSavedBeforeAnyLimit;

}  // namespace

void limitThreads(int maximum) {
    savedThreadCount = omp_get_max_threads();
    omp_set_num_threads(std::max(1, std::min(maximum, savedThreadCount)));
}

void restoreThreads() { omp_set_num_threads(savedThreadCount); }

}  // namespace kvlegacy
