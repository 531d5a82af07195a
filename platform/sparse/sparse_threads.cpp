/*
 * Keeps the kit's worker count in one atomic that stays at least one, for mayOpenTeam to consult.
 */
#include "platform/sparse/sparse_threads.h"

#include <omp.h>

#include <atomic>

namespace kvsparse {
namespace {
std::atomic<int> g_threads{1};
}

void setThreadCount(int n) { g_threads.store(n < 1 ? 1 : n); }
int threadCount() { return g_threads.load(); }

bool mayOpenTeam() { return threadCount() > 1 && omp_get_level() == 0; }

}  // namespace kvsparse
