// The machine's memory figures, in bytes, as the engine's budget needs them.
#pragma once
#include <cstdint>
#include <optional>

namespace kvos {

struct MemoryStatus {
    uint64_t totalPhysical;
    uint64_t availPhysical;
    uint64_t availCommit;   // what can still be committed: free RAM plus free swap
    uint64_t availVirtual;  // free address space of this process
};

// Linux: /proc/meminfo and the address-space limit of the process.
// Returns false when the figures cannot be read.
bool queryMemoryStatus(MemoryStatus& out);

}  // namespace kvos
