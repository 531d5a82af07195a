/*
 * Runs callables through kvtools::runGuarded and checks what comes back: a result code plus a
 * trace line for a throw, the callable's own value for a normal return. A table pairs each thrown
 * value with its expected code and a piece of trace text. One loop clears the log, runs the guard
 * and compares both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include <opencv2/core.hpp>

#include "core/trace_log.h"
#include "kv_tools.h"
#include "tools/tool_guard.h"

namespace {

struct GuardCase {
    const char* name;
    // A lambda without captures converts to this plain pointer, so rows throwing unrelated types
    // fit one table.
    void (*raise)();
    int result;
    const char* traced;  // part of the trace line
};

TEST(ToolGuard, EveryFailureBecomesACodeAndATraceLine) {
    const GuardCase cases[] = {
        {"image allocation", [] { throw int(ENGINE_THROW_IMAGE_ALLOC); }, KV_ERR_OUT_OF_MEMORY, "failure 102"},
        {"guard row", [] { throw int(ENGINE_THROW_GUARD_ROW); }, KV_ERR_FAILURE, "failure 103"},
        {"text", [] { throw "lost the plane"; }, KV_ERR_FAILURE, "lost the plane"},
        {"allocation", [] { throw std::bad_alloc(); }, KV_ERR_OUT_OF_MEMORY, "out of memory"},
        {"library", [] { CV_Error(cv::Error::StsBadArg, "odd size"); }, KV_ERR_FAILURE, "odd size"},
        {"library memory", [] { CV_Error(cv::Error::StsNoMem, "no room"); }, KV_ERR_OUT_OF_MEMORY, "no room"},
        {"argument", [] { throw kvtools::BadArgument{"null plane"}; }, KV_ERR_FAILURE, "null plane"},
        {"anything", [] { throw 3.5; }, KV_ERR_FAILURE, "unknown failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A line left by an earlier row could otherwise satisfy the searches below.
        clearTraceLog();
        const int r = kvtools::runGuarded("kvSomeTool", [&]() -> int {
            c.raise();
            return 1;
        });
        EXPECT_EQ(r, c.result);
        const std::string trace = traceLogText();
        EXPECT_NE(trace.find("kvSomeTool - "), std::string::npos) << trace;
        EXPECT_NE(trace.find(c.traced), std::string::npos) << trace;
    }
}

TEST(ToolGuard, SuccessPassesThrough) {
    EXPECT_EQ(kvtools::runGuarded("kvSomeTool", [] { return 1; }), 1);
    // A negative result is still a normal return and must not be altered.
    EXPECT_EQ(kvtools::runGuarded("kvSomeTool", [] { return -3; }), -3);
}

}  // namespace
