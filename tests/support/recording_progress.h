// A stand-in for the editor's progress callback that records every call and
// can be told to raise a failure at a chosen call.
#pragma once
#include <stdexcept>
#include <vector>

#include "kv_export.h"

struct ProgressCall {
    int done;
    int total;
};

struct RecordingProgress {
    std::vector<ProgressCall> calls;
    int throwAtCall = -1;  // 0-based index of the call that raises; -1 never

    // The callback to hand to the engine with `this` as its user data.
    static int callback(int done, int total, void* user);

    std::vector<int> doneValues() const;
};
