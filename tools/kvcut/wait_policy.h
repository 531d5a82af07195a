// The OpenMP runtime that the engine library brings reads OMP_WAIT_POLICY
// once, while it is loaded, before main runs: setting it in main is too late.
#pragma once

namespace kvcut {

// Unless the user chose a policy, runs this program again from its start with
// OMP_WAIT_POLICY=passive, so that the workers sleep between parallel loops
// instead of spinning on cores a busy machine needs. The variable itself
// guards against a second run. Returns only when nothing was run again (the
// user's own choice, or an exec that failed: the run goes on as it is).
void rerunWithSleepingWorkers(char** argv);

}  // namespace kvcut
