// Settings that the C and OpenMP runtimes read only when the program starts:
// the engine's worker threads sleep between parallel regions instead of
// spinning on the cores the desktop needs, and the allocator offers huge
// pages to the picture-sized buffers.
#pragma once

// Call first thing in main. Qt's core library brings in the OpenMP runtime
// before main runs (through its hash library), and the runtime reads
// OMP_WAIT_POLICY only then; the C library reads GLIBC_TUNABLES before
// anything else. Unless the user chose a policy, this sets "passive"; unless
// the user chose the allocator's huge pages, it asks for them. When either
// was set here and its runtime has already read its settings, the program
// starts again in place. Returns only when no new start was needed or the
// new start failed.
void restartWithRuntimeSettings(char** argv);
