// The single catch of each mask-tool and preview export: failures inside
// travel as int codes, texts, library or allocation exceptions and leave the
// export as a result code with a line in the trace text.
#pragma once

#include <cstdint>

#include "core/failure_result.h"
#include "kv_export.h"

namespace kvtools {

// Raised by the exports for arguments they cannot work on.
using BadArgument = RefusedArgument;

// Memory exhaustion and a failed image allocation are -1, every other
// failure -6; each leaves "<export> - <what failed>" in the trace text.
template <typename Body>
int runGuarded(const char* exportName, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        constexpr FailureRow kOutOfMemory{KV_ERR_OUT_OF_MEMORY, TraceLine::Named};
        constexpr FailureRow kFailed{KV_ERR_FAILURE, TraceLine::Named};
        const FailureTable table{exportName, {kOutOfMemory, kOutOfMemory, kFailed, kFailed, kFailed, kFailed}};
        return failureResult(table);
    }
}

// A plane that is to be touched must exist and its rows must not overlap.
inline void requirePlane(const void* p, int step, int width, int bytesPerPixel) {
    if (!p) throw BadArgument{"null plane"};
    if (int64_t(step) < int64_t(width) * bytesPerPixel) throw BadArgument{"row step shorter than a row"};
}

}  // namespace kvtools
