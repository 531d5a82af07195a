// The calling thread's SSE control word (flush-to-zero, denormals-are-zero,
// rounding), taken over by the workers of a parallel region so that they
// round as the caller would on its own.
#pragma once

#include <xmmintrin.h>

namespace kvsparse {

class CallerFloatMode {
public:
    CallerFloatMode() : mode_(_mm_getcsr()) {}

    // Holds the caller's mode on the current thread for its lifetime.
    class Scope {
    public:
        explicit Scope(const CallerFloatMode& caller) : saved_(_mm_getcsr()) { _mm_setcsr(caller.mode_); }
        ~Scope() { _mm_setcsr(saved_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        unsigned saved_;
    };

private:
    unsigned mode_;
};

}  // namespace kvsparse
