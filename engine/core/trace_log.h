// The engine's trace text: a 40,960-byte ring of phase lines and failure
// texts, returned as one terminated text by getErrMsg.
#pragma once
#include <cstdint>

constexpr int kTraceLogSize = 40960;

struct EngineTraceLog {
    char buffer[kTraceLogSize];
    int32_t pos;
    uint8_t wrapped;
};

extern EngineTraceLog g_traceLog;

void clearTraceLog();
// Appends the bytes of text without a terminator; the oldest text is
// overwritten once the ring is full.
void appendTraceLog(const char* text);
// The log as one terminated text; unwraps the ring in place when it wrapped.
const char* traceLogText();
