/*
 * Turns the exception being handled into a result code and an optional trace line. The exception
 * is rethrown locally to learn its type, which selects a row of the export's table; that row then
 * decides both what is logged and what is returned.
 */
#include "core/failure_result.h"

#include <cstdio>
#include <exception>
#include <new>

#include <opencv2/core.hpp>

#include "core/trace_log.h"
#include "kv_export.h"

namespace {

// `own` may point into `number` of the same object, so a copy would still refer to the original's
// buffer. `kind` has no default: each handler in classify sets it.
struct CaughtFailure {
    FailureKind kind;
    int code = 0;
    const char* own = "";
    char number[32] = {};
};

// Inside a catch block; the exception stays alive while the caller's
// handler runs, so `own` may point into it.
void classify(CaughtFailure& f) noexcept {
    try {
        // Rethrowing with no exception in flight would terminate the process. The handlers below
        // go from specific to general: std::bad_alloc and cv::Exception derive from std::exception
        // and would be swallowed if it came first.
        throw;
    } catch (int code) {
        f.kind = code == ENGINE_THROW_IMAGE_ALLOC ? FailureKind::ImageAlloc : FailureKind::IntCode;
        f.code = code;
        std::snprintf(f.number, sizeof f.number, "failure %d", code);
        f.own = f.number;
    } catch (const std::bad_alloc&) {
        f.kind = FailureKind::OutOfMemory;
        f.own = "out of memory";
    } catch (const cv::Exception& e) {
        // OpenCV's own allocator reports exhaustion as an error code.
        f.kind = e.code == cv::Error::StsNoMem ? FailureKind::OutOfMemory : FailureKind::MatrixLibrary;
        f.own = e.what();
    } catch (const char* text) {
        f.kind = FailureKind::Text;
        f.own = text ? text : "failure";
    } catch (const RefusedArgument& a) {
        f.kind = FailureKind::Text;
        f.own = a.what ? a.what : "failure";
    } catch (const std::exception& e) {
        f.kind = FailureKind::Other;
        f.own = e.what();
    } catch (...) {
        f.kind = FailureKind::Other;
        f.own = "unknown failure";
    }
}

// Named is written in pieces, which needs no buffer or allocation, and reads like "<export> -
// failure 102".
void appendLine(const FailureTable& table, const FailureRow& row, const CaughtFailure& f) noexcept {
    switch (row.trace) {
    case TraceLine::None: break;
    case TraceLine::Fixed: appendTraceLog(row.text); break;
    case TraceLine::Own: appendTraceLog(f.own); break;
    case TraceLine::Named:
        appendTraceLog(table.exportName);
        appendTraceLog(" - ");
        appendTraceLog(f.own);
        appendTraceLog("\n");
        break;
    }
}

}  // namespace

int failureResult(const FailureTable& table) noexcept {
    CaughtFailure f;
    classify(f);
    // The kind is the row index, so the rows must keep the enum's order.
    const FailureRow& row = table.rows[int(f.kind)];
    appendLine(table, row, f);
    if (row.result == kResultIsCode) return f.code;
    // Code 102 gives -898. Failures that carried no int have code 0, so this row setting gives
    // them -1000.
    if (row.result == kResultIsCodeLess1000) return f.code - 1000;
    return row.result;
}
