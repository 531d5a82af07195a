// The single catch of each mask-tool and preview export: failures inside
// travel as int codes, texts, library or allocation exceptions and leave the
// export as a result code with a line in the trace text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>

#include <opencv2/core.hpp>

#include "core/trace_log.h"
#include "kv_export.h"

namespace kvtools {

// Raised by the exports for arguments they cannot work on.
struct BadArgument {
    const char* what;
};

// Writes "<export> - <detail>" without allocating, so it is safe while
// memory is short.
inline void traceFailure(const char* exportName, const char* detail) noexcept {
    appendTraceLog(exportName);
    appendTraceLog(" - ");
    appendTraceLog(detail ? detail : "failure");
    appendTraceLog("\n");
}

template <typename Body>
int runGuarded(const char* exportName, Body&& body) noexcept {
    try {
        return body();
    } catch (const BadArgument& e) {
        traceFailure(exportName, e.what);
    } catch (int code) {
        char text[32];
        std::snprintf(text, sizeof text, "failure %d", code);
        traceFailure(exportName, text);
        if (code == ENGINE_THROW_IMAGE_ALLOC) return KV_ERR_OUT_OF_MEMORY;
    } catch (const char* text) {
        traceFailure(exportName, text);
    } catch (const std::bad_alloc&) {
        traceFailure(exportName, "out of memory");
        return KV_ERR_OUT_OF_MEMORY;
    } catch (const cv::Exception& e) {
        traceFailure(exportName, e.what());
        if (e.code == cv::Error::StsNoMem) return KV_ERR_OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        traceFailure(exportName, e.what());
    } catch (...) {
        traceFailure(exportName, "unknown failure");
    }
    return KV_ERR_FAILURE;
}

// A plane that is to be touched must exist and its rows must not overlap.
inline void requirePlane(const void* p, int step, int width, int bytesPerPixel) {
    if (!p) throw BadArgument{"null plane"};
    if (int64_t(step) < int64_t(width) * bytesPerPixel) throw BadArgument{"row step shorter than a row"};
}

}  // namespace kvtools
