#include "core/startup.h"

#include <omp.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include "core/prog_msg.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_setup.h"
#include "platform/os/cpu_info.h"
#include "platform/sparse/sparse_threads.h"

namespace {
int g_workers = 1;

void enableFlushToZero() {
    // Underflow stays masked; tiny results flush to zero and tiny inputs
    // read as zero on the loading thread, which makes every engine call.
    _MM_SET_EXCEPTION_MASK(_MM_GET_EXCEPTION_MASK() | _MM_MASK_UNDERFLOW);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}
}  // namespace

int clampWorkerCount(int cores) {
    if (cores <= kMinWorkers) return kMinWorkers;
    if (cores >= kMaxWorkers) return kMaxWorkers;
    return cores;
}

int engineWorkerCount() { return g_workers; }

void engineStartup() {
    clearTraceLog();
    resetProgressRange();
    enableFlushToZero();
    g_workers = clampWorkerCount(kvos::processorCoreCount());
    omp_set_num_threads(g_workers);
    kvsparse::setThreadCount(g_workers);
}

// Runs when the library (or a test program linking the engine) is loaded.
__attribute__((constructor)) static void engineLoad() { engineStartup(); }

KV_API int kvSetupLib(int) { return 0; }
KV_API int setDebugTrace(void) { return 0; }

// A callback left installed must not be called after the library is gone.
__attribute__((destructor)) static void engineUnload() { progressStackReset(nullptr, nullptr); }
