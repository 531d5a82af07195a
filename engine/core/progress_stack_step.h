// The engine's progress stack as the sparse kit's progress step: each step
// the kit reports is one tick of the stack.
#pragma once

#include "core/progress_stack.h"
#include "platform/sparse/sparse_progress.h"

inline kvsparse::ProgressStep progressStackStep() {
    return {[](void*) { progressStackTick(); }, nullptr};
}
