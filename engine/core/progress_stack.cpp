/*
 * Tracks nested progress as a stack of levels, each with a weight within its parent and a fraction
 * done. Pushing opens a level; popping credits its weight to the parent and reports the total.
 * Call progressStackReset first, since it gives level 0 its weight of 1. The stack is shared by
 * the process, but the tick diversion belongs to each thread.
 */
#include "core/progress_stack.h"

ProgressStack g_progressStack{};

namespace {
const char* const kProgressFailureText = "CProgMsg - proggress ";
thread_local int* t_tickTally = nullptr;
}  // namespace

void progressStackReset(ProgressFn callback, void* user) {
    g_progressStack.callback = callback;
    g_progressStack.user = user;
    g_progressStack.depth = 0;
    for (int i = 0; i < kProgressLevels; ++i) {
        g_progressStack.weight[i] = 0.0f;
        g_progressStack.fraction[i] = 0.0f;
    }
    g_progressStack.weight[0] = 1.0f;
}

void progressStackPush(float w) {
    int d = g_progressStack.depth + 1;
    if (d > kProgressMaxDepth) d = kProgressMaxDepth;
    g_progressStack.depth = d;
    g_progressStack.weight[d] = w;
    g_progressStack.fraction[d] = 0.0f;
}

void progressStackPop() {
    int d = g_progressStack.depth - 1;
    if (d < 0) d = 0;
    g_progressStack.depth = d;
    float f = g_progressStack.fraction[d] + g_progressStack.weight[d + 1];
    g_progressStack.fraction[d] = f > 1.0f ? 1.0f : f;
    progressStackReport();
}

void progressStackTick() {
    // A thread with a tally only counts its ticks, touching neither the shared stack nor the
    // callback.
    if (t_tickTally) {
        ++*t_tickTally;
        return;
    }
    progressStackPush(kProgressTickWeight);
    progressStackPop();
}

float progressStackLevelLeft() {
    const float left = 1.0f - g_progressStack.fraction[g_progressStack.depth];
    return left > 0.0f ? left : 0.0f;
}

void progressStackAdvance(float share) {
    // Unlike ticks, shares are dropped, not counted, while this thread's ticks are diverted.
    if (t_tickTally) return;
    progressStackPush(share);
    progressStackPop();
}

float progressStackFraction() {
    float total = 0.0f;
    float product = 1.0f;
    for (int i = 0; i <= g_progressStack.depth; ++i) {
        // A level counts by the product of the weights down to it: half done at level 0, plus half
        // of a level weighing 0.2, gives 0.5 + 0.1 = 0.6.
        product *= g_progressStack.weight[i];
        total += g_progressStack.fraction[i] * product;
    }
    return total;
}

void progressStackReport() {
    if (!g_progressStack.callback || !g_progressStack.user) return;
    const int done = int(progressStackFraction() * float(kProgressTotal));
    try {
        g_progressStack.callback(done, kProgressTotal, g_progressStack.user);
    } catch (...) {
        throw kProgressFailureText;
    }
}

void progressStackDivertTicks(int* tally) { t_tickTally = tally; }
