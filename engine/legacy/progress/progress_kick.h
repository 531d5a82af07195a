// The flat progress counter beside the nested progress stack: a long loop
// kicks it once per unit of work, from any thread, and each kick reports the
// new position and the total to the caller's callback. A kick that would
// reach the total falls back to half of it, so a positive total is never
// reported as reached.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>

#include "kv_export.h"

struct ProgressKickState {
    ProgressFn callback;
    void* user;
    int32_t total;
    int32_t current;
    int32_t step;
};

// Arms the counter: current 0. Returns 1.
int progressKickSetup(ProgressFn callback, void* user, int total, int step);
// New total and step; current, callback and user stay. Returns current as
// it stood before the call.
int progressKickRearm(int total, int step);
// One kick. Returns the callback's result, or 1 when no callback or no user
// is installed. Reports never overlap; a failure of the callback reaches the
// caller with the lock released.
int progressKick();
// Clears every field (library load, and every disarm). Returns 1.
int progressKickReset();
// A copy of the state, for tests and diagnostics.
ProgressKickState progressKickState();

// Clears the counter when it goes out of scope: a routine that arms the
// counter with its caller's callback must not leave it armed.
class ProgressKickDisarm {
public:
    ProgressKickDisarm() = default;
    ~ProgressKickDisarm() { progressKickReset(); }
    ProgressKickDisarm(const ProgressKickDisarm&) = delete;
    ProgressKickDisarm& operator=(const ProgressKickDisarm&) = delete;
};

// Carries the first failure raised inside a parallel loop's body to the
// thread that runs the loop: an exception must never leave an OpenMP
// region. Workers call run(); the caller calls rethrow() after the loop.
class WorkerFailure {
public:
    template <typename Fn>
    void run(Fn&& body) noexcept {
        if (failed()) return;
        try {
            body();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
    bool failed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bool(failure_);
    }
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
};
