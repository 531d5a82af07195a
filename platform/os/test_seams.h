// The operating-system services' switch that exists only so that tests can
// reach failure paths; nothing in the engine, the editor or the plug-ins
// sets it.
#pragma once
#include <optional>

#include "platform/os/memory_status.h"

namespace kvos {
// The next memory queries return these figures (nullopt: a failed query)
// until the override is cleared.
void overrideMemoryStatusForTesting(std::optional<MemoryStatus> status);
void clearMemoryStatusOverride();
}  // namespace kvos
