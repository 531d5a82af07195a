// The process-wide nested progress stack: nested partial progress becomes
// one overall fraction of 1,000,000 reported through the caller's callback.
#pragma once
#include <cstdint>

#include "kv_export.h"

constexpr int kProgressMaxDepth = 126;
constexpr int kProgressLevels = 128;
constexpr int kProgressTotal = 1000000;
constexpr float kProgressTickWeight = 0.005f;

struct ProgressStack {
    ProgressFn callback;
    void* user;
    int32_t depth;
    float weight[kProgressLevels];
    float fraction[kProgressLevels];
};

extern ProgressStack g_progressStack;

void progressStackReset(ProgressFn callback, void* user);
void progressStackPush(float w);
void progressStackPop();
void progressStackTick();
void progressStackReport();
// The overall fraction, in single precision, as reported.
float progressStackFraction();
// What the current level has still to do, 0 to 1.
float progressStackLevelLeft();
// The current level advances by share and reports: a stage that reports
// along its way without a level of its own.
void progressStackAdvance(float share);

// Work moved off the calling thread must neither race on the stack nor call
// the callback from there. While a thread has a tally set, its ticks only
// count into the tally, for the calling thread to replay in order with
// progressStackTick. Null restores normal ticks. Applies to the calling
// thread only.
void progressStackDivertTicks(int* tally);

// Ticks diverted into a tally for the lifetime of the object.
class DivertedTicks {
public:
    explicit DivertedTicks(int* tally) { progressStackDivertTicks(tally); }
    ~DivertedTicks() { progressStackDivertTicks(nullptr); }
    DivertedTicks(const DivertedTicks&) = delete;
    DivertedTicks& operator=(const DivertedTicks&) = delete;
};

// An export's progress reporting: from its own record while it runs (none
// when the record has none) and cleared when it returns, so that no later
// call reports to a callback whose state its caller has since freed.
class ProgressReporting {
public:
    ProgressReporting(ProgressFn callback, void* user) { progressStackReset(callback, user); }
    ~ProgressReporting() { progressStackReset(nullptr, nullptr); }
    ProgressReporting(const ProgressReporting&) = delete;
    ProgressReporting& operator=(const ProgressReporting&) = delete;
};
