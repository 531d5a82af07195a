/*
 * Appends fill one global buffer in a circle and a read straightens it in place, so the returned
 * pointer also sees later appends.
 */
#include "core/trace_log.h"

#include <cstring>
#include <vector>

#include "kv_setup.h"

EngineTraceLog g_traceLog{};

void clearTraceLog() {
    g_traceLog.buffer[0] = 0;
    g_traceLog.pos = 0;
    g_traceLog.wrapped = 0;
}

void appendTraceLog(const char* text) {
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        g_traceLog.buffer[g_traceLog.pos] = *p;
        // An exactly full ring already counts as wrapped, which keeps pos a valid index for the
        // next write.
        if (++g_traceLog.pos == kTraceLogSize) {
            g_traceLog.pos = 0;
            g_traceLog.wrapped = 1;
        }
    }
}

const char* traceLogText() {
    if (!g_traceLog.wrapped) {
        g_traceLog.buffer[g_traceLog.pos] = 0;
        return g_traceLog.buffer;
    }
    // The oldest byte, at pos, gives way to the terminator.
    std::vector<char> copy(g_traceLog.buffer, g_traceLog.buffer + kTraceLogSize);
    // With pos 5, copy[6] comes first and copy[5] lands last, under the terminator.
    for (int i = 0; i < kTraceLogSize; ++i) g_traceLog.buffer[i] = copy[(g_traceLog.pos + 1 + i) % kTraceLogSize];
    g_traceLog.buffer[kTraceLogSize - 1] = 0;
    // The next append replaces the terminator and wraps again.
    g_traceLog.pos = kTraceLogSize - 1;
    g_traceLog.wrapped = 0;
    return g_traceLog.buffer;
}

KV_API const char* getErrMsg(void) {
    try {
        return traceLogText();
    } catch (...) {
        // Out of memory for the unwrap copy: give back what is there.
        g_traceLog.buffer[kTraceLogSize - 1] = 0;
        return g_traceLog.buffer;
    }
}
