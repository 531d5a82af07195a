// Every process-wide switch that exists only so that tests can reach failure
// paths. Nothing in the engine, the editor or the plug-ins sets them; each is
// read once per call, never inside a pixel loop. Production code includes
// this header only where it defines a switch.
#pragma once
#include <optional>

#include "platform/os/memory_status.h"

namespace kvp {
// allocPlane returns null while on (image classes fall back to the heap).
void setPlaneAllocFailsForTesting(bool fails);
// mallocScratch8u returns null while on (every kit work buffer and state).
void setScratchAllocFailsForTesting(bool fails);
}  // namespace kvp

namespace kvos {
// The next memory queries return these figures (nullopt: a failed query)
// until the override is cleared.
void overrideMemoryStatusForTesting(std::optional<MemoryStatus> status);
void clearMemoryStatusOverride();
}  // namespace kvos

namespace kvsparse {
// Phase 11, 22 or 33 of the following direct solves reports `error` instead
// of running; phase 0 clears the fault.
void injectDirectSolverFaultForTesting(int phase, int error);
// The next conjugate-gradient solves fail their set-up (-1) while on.
void injectCgSetupFaultForTesting(bool on);
}  // namespace kvsparse

// The compute entry's table of phases (compute/phases.h), writable so that
// tests can put fakes in place; they must put the saved table back.
struct ComputePhaseTable;
ComputePhaseTable& computePhaseTableForTesting();

// The given sparse product of the next legacy colour solves (1 the system
// matrix, 2 the normal matrix) fails; 0 clears it.
void injectFbProductFailureForTesting(int product);
