// The editor's side of the exchange with the filter plug-in: open and lock the
// three segments, check them, hand the two planes to the window, then write
// the outcome into the parameter record. No Qt here: the program supplies the
// window, the trace and the error report through KvIpcEditorHost.
#pragma once

#include <chrono>
#include <cstdint>

#include "ipc/kv_planes.h"

// The two planes in the shared segments stay valid until runWindow returns.
// What the window reports when its event loop has ended.
struct KvIpcWindowOutcome {
    int result = 1;               // the window's result: 0 OK, 1 Cancel, other: failure
    bool colorsAdjusted = false;  // after OK: the picture's colours were changed
};

// Error report codes the exchange shows.
inline constexpr int kKvIpcReportVerifyFailed = 2005;
inline constexpr int kKvIpcReportUnknownException = 2007;

class KvIpcEditorHost {
public:
    virtual ~KvIpcEditorHost() = default;

    // Trace lines (message, " - ", value): a text value, a pointer value, and
    // the current date and time in the program's date format.
    virtual void trace(const char* message, const char* value) = 0;
    virtual void tracePointer(const char* message, const void* pointer) = 0;
    virtual void traceNow(const char* message) = 0;

    // The modal error report (code, title, empty detail); returns when closed.
    virtual void showErrorReport(int code, const char* title) = 0;

    // Deletes the program-wide engine binding and trace log: no trace or report
    // is asked for afterwards.
    virtual void releaseProgramObjects() = 0;

    // Builds, shows and runs the main window over the planes and destroys it
    // again; returns the window's result. A text failure is thrown as a
    // std::runtime_error (what() is the text), std::string or const char*: the
    // text becomes the record's message, no report. Anything else thrown (an
    // int code, std::bad_alloc, a library exception) shows report 2007.
    virtual KvIpcWindowOutcome runWindow(const KvPlanes& planes) = 0;
};

struct KvIpcExchangeOptions {
    // How long each lock is tried before the run gives up through its error path.
    std::chrono::milliseconds lockWaitBound{5000};
};

// Runs the whole exchange and returns the program's exit code: 0 once an
// outcome (OK, cancel or a window failure) is written, -1 after a damaged or
// ill-fitting segment, an exception, or when the parameter segment cannot be
// opened or locked (then the record is left untouched).
int kvIpcRunEditorExchange(KvIpcEditorHost& host, const KvIpcExchangeOptions& options = {});
