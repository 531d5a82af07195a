// Counter-based progress: a share of a process-wide progress range,
// advanced in steps and reported through the range's callback.
#pragma once
#include <cstdint>

#include "kv_export.h"

struct ProgressRange {
    int32_t span;
    int32_t total;
    ProgressFn callback;
    void* user;
    int32_t current;
    // The thread-safe counter of the tile processing routines.
    int32_t counterTotal;
    int32_t counterCurrent;
    int32_t counterStep;
};

extern ProgressRange g_progressRange;

// Zeroes the range's count and the tile counter and forgets the callback.
void resetProgressRange();

class CProgMsg {
public:
    explicit CProgMsg(ProgressRange* range = &g_progressRange) : range_(range) {}

    int set(float share, int steps);
    void split(int parts);
    int endSplit();
    int progress();
    int done();

    int32_t start = 0;
    int32_t end = 0;
    int32_t step = 0;
    int32_t savedCurrent = 0;
    int32_t savedStep = 0;

private:
    bool usable() const;
    int report(const char* failureText);

    ProgressRange* range_;
};
