// A fake engine for the editor's tests: every export present and harmless,
// with the compute and recoveries answering what the test asks and keeping
// the record they were called with.
#pragma once
#include <atomic>

#include "binding/kv_engine_exports.h"

struct FakeEngine {
    // What the fakes answer and what they saw. One fake engine at a time.
    static int computeResult;
    static int recoverResult;
    static int calls;
    // Pixels the preview renderer was asked to draw since the last reset;
    // bands of one render may be drawn on several threads.
    static std::atomic<long long> renderedPixels;
    static KVPSStructMsk2 lastRecord;
    static int lastHiRes;
    // The compute writes this region back on success when its width is > 0.
    static int grownX, grownY, grownWidth, grownHeight;

    static void reset();
    static KvEngineExports exports();
};
