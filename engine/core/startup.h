// Process-wide preparation when the engine library is loaded.
#pragma once

constexpr int kMinWorkers = 1;
constexpr int kMaxWorkers = 6;

// Cores clamped to 1..6: the worker count of every parallel runtime.
int clampWorkerCount(int cores);
// The worker count fixed at load.
int engineWorkerCount();
// The start-up sequence; runs once when the library is loaded.
void engineStartup();
