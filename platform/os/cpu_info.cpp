/*
 * Counts the cores in the process's affinity mask, falling back to the online processor count and
 * finally to 1.
 */
#include "platform/os/cpu_info.h"

#include <sched.h>
#include <unistd.h>

namespace kvos {

int processorCoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

}  // namespace kvos
