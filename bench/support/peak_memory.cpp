#include "support/peak_memory.h"

#include <cstdio>

namespace {

// One "Name: N kB" line of /proc/self/status, in bytes.
uint64_t statusFigure(const char* format) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    uint64_t bytes = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, format, &kb) == 1) {
            bytes = kb * 1024;
            break;
        }
    }
    std::fclose(f);
    return bytes;
}

}  // namespace

uint64_t peakResidentBytes() { return statusFigure("VmHWM: %llu kB"); }

uint64_t residentBytes() { return statusFigure("VmRSS: %llu kB"); }

void resetPeakResident() {
    // Writing 5 to clear_refs resets VmHWM to the current resident size.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
