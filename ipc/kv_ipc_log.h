// The segment class's log lines go to the trace writer of the deliverable that
// links it: the plug-ins set their file trace here; the editor sets nothing,
// so its lines are dropped.
#pragma once

using KvIpcLogWriter = void (*)(const char* text, const char* value);

void kvIpcSetLogWriter(KvIpcLogWriter writer);
void kvIpcLog(const char* text, const char* value);
