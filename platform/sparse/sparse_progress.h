// How the kit reports progress: one call per step of work done. The kit
// knows nothing of its caller's progress bookkeeping; the caller passes a
// function and its data. The function may throw to stop the work: the kit
// releases what it holds and lets the exception through unchanged.
#pragma once

namespace kvsparse {

struct ProgressStep {
    void (*step)(void* user) = nullptr;  // null: nothing is reported
    void* user = nullptr;

    void operator()() const {
        if (step) step(user);
    }
};

}  // namespace kvsparse
