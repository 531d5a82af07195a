// The engine's worker threads sleep between parallel regions instead of
// spinning on the cores the desktop needs.
#pragma once

// Call first thing in main. Qt's core library brings in the OpenMP runtime
// before main runs (through its hash library), and the runtime reads
// OMP_WAIT_POLICY only then. Unless the user chose a policy, this sets
// "passive" and, when the runtime is already in the process, starts the
// program again in place so that the runtime reads it. Returns only when no
// new start was needed or the new start failed.
void restartWithPassiveWorkers(char** argv);
