// The editor's two program-wide objects, the trace log and the engine
// binding: created by the start-up, reachable through kvTraceLog() and
// kvImProc(), and deleted either when a run mode says so or at the end.
#pragma once
#include <memory>

#include "binding/kv_im_proc.h"
#include "support/kv_trace_log.h"

struct KvProgramObjects {
    std::unique_ptr<KvTraceLog> trace;
    std::unique_ptr<KvImProc> binding;

    // The binding first: it may still trace while it goes.
    void release() {
        binding.reset();
        trace.reset();
    }
    ~KvProgramObjects() { release(); }
};
