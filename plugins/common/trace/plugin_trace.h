// The plug-ins' support trace: one line per call appended to "kvtrace.txt" in
// the user's documents folder, only while the environment variable KVTRACE
// exists. Each call opens and closes the file, so both plug-ins and the
// shared-memory code can write to it without coordination.
#pragma once

// Empties the file and writes a header of system facts under the title.
void TraceNewSession(const char* title);
void TraceInt(const char* text, int value);  // "text - value"
void TraceText(const char* text, const char* value);
void TraceDouble(const char* text, double value);
void TracePointer(const char* text, const void* value);

// Whether this 32-bit process runs on a 64-bit system.
bool IsWow64();
// Whether the system is 64-bit: always so for the 64-bit builds.
bool Is64BitWindows();
