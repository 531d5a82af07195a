/*
 * Checks the global ring buffer behind the trace log: appending, wrapping when full, and reading
 * the newest bytes back in order through getErrMsg.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/trace_log.h"
#include "kv_setup.h"

namespace {

std::string pattern(int n) {
    std::string s(size_t(n), ' ');
    for (int i = 0; i < n; ++i) s[size_t(i)] = char('a' + i % 26);
    return s;
}

TEST(TraceLog, UnwrappedLogReturnsAppendedBytesAsOneText) {
    clearTraceLog();
    appendTraceLog(" computeAlphaKDTreeHiRes - location 1\n");
    appendTraceLog("");
    appendTraceLog(" computeAlphaKDTreeHiRes - location 2\n");
    EXPECT_STREQ(getErrMsg(), " computeAlphaKDTreeHiRes - location 1\n computeAlphaKDTreeHiRes - location 2\n");
}

TEST(TraceLog, FullRingWrapsAndKeepsTheNewestBytesInOrder) {
    clearTraceLog();
    const std::string text = pattern(kTraceLogSize);
    // Filling the ring exactly brings pos back to 0 and sets wrapped. The text read back has
    // kTraceLogSize - 1 bytes, so the oldest byte is lost.
    appendTraceLog(text.c_str());
    EXPECT_EQ(g_traceLog.wrapped, 1);
    EXPECT_EQ(g_traceLog.pos, 0);
    EXPECT_TRUE(std::string(getErrMsg()) == text.substr(1)) << "text differs";
    // Reading changes the state: the log is unwrapped afterwards, with pos at the end of the
    // returned text.
    EXPECT_EQ(g_traceLog.wrapped, 0);
    EXPECT_EQ(g_traceLog.pos, kTraceLogSize - 1);
}

TEST(TraceLog, WrapWithPosAtLastIndexStartsAtIndexZero) {
    clearTraceLog();
    // With S = kTraceLogSize, byte k lands at index k % S, so 2S - 1 bytes leave pos at S - 1. The
    // oldest byte sits there and is dropped, and the text starts one further on, back at index 0.
    const std::string text = pattern(2 * kTraceLogSize - 1);
    appendTraceLog(text.c_str());
    ASSERT_EQ(g_traceLog.pos, kTraceLogSize - 1);
    const std::string got = getErrMsg();
    ASSERT_EQ(got.size(), size_t(kTraceLogSize - 1));
    EXPECT_EQ(got[0], g_traceLog.buffer[0]);
    EXPECT_TRUE(got == text.substr(text.size() - got.size())) << "text differs";
}

TEST(TraceLog, SetupExportsHaveNoEffect) {
    EXPECT_EQ(kvSetupLib(-1), 0);
    EXPECT_EQ(kvSetupLib(5), 0);
    EXPECT_EQ(setDebugTrace(), 0);
}

}  // namespace
