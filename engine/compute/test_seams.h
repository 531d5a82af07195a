// The compute entry's seam for tests; nothing in the engine writes through it.
#pragma once

// The compute entry's table of phases (compute/phases.h), writable so that
// tests can put fakes in place; they must put the saved table back.
struct ComputePhaseTable;
ComputePhaseTable& computePhaseTableForTesting();
