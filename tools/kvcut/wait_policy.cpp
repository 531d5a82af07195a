/*
 * Replaces the running process through execv, with the same arguments and one added environment
 * variable.
 */
#include "wait_policy.h"

#include <unistd.h>

#include <cstdlib>

namespace kvcut {

void rerunWithSleepingWorkers(char** argv) {
    if (std::getenv("OMP_WAIT_POLICY")) return;
    if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
    execv("/proc/self/exe", argv);
}

}  // namespace kvcut
