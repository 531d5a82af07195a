// The sparse kit's switches that exist only so that tests can reach failure
// paths; nothing in the engine, the editor or the plug-ins sets them. Each is
// read once per solve.
#pragma once

namespace kvsparse {
// Phase 11, 22 or 33 of the following direct solves reports `error` instead
// of running; phase 0 clears the fault.
void injectDirectSolverFaultForTesting(int phase, int error);
// The next conjugate-gradient solves fail their set-up (-1) while on.
void injectCgSetupFaultForTesting(bool on);
}  // namespace kvsparse
