/*
 * Checks how a caught exception is turned into a result code and a trace text. Each case raises
 * one kind of failure, and the catch-all handler calls failureResult with a table whose rows hold
 * a distinct code or trace style, so a wrong row shows up. No exception is passed in, so the call
 * has to be made inside the handler, while the exception is still current. The trace log is shared
 * between tests and is cleared before each case.
 */
#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

#include "core/failure_result.h"
#include "core/trace_log.h"
#include "kv_export.h"

namespace {

// A table that gives each kind its own code and trace style, so that a case
// landing in the wrong row shows.
constexpr FailureTable kTable{"kvSomeExport",
                              {{-1, TraceLine::Named},
                               {kResultIsCodeLess1000},
                               {kResultIsCode},
                               {-2, TraceLine::Fixed, "library failed"},
                               {-3, TraceLine::Own},
                               {-4, TraceLine::Named}}};

// A null trace means the text is not compared, as for the OpenCV out-of-memory case whose text
// varies.
struct FailureCase {
    const char* name;
    void (*raise)();
    int result;
    const char* trace;  // the whole trace text left
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureResultTable : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureResultTable, EachKindTakesItsRow) {
    const FailureCase& c = GetParam();
    clearTraceLog();
    int result = 0;
    try {
        c.raise();
        FAIL() << "nothing raised";
    } catch (...) {
        result = failureResult(kTable);
    }
    EXPECT_EQ(result, c.result);
    if (c.trace) EXPECT_EQ(std::string(traceLogText()), c.trace);
}

// ENGINE_THROW_IMAGE_ALLOC is expected as 102 - 1000 = -898, while the other thrown ints come back
// unchanged; none of them leaves a trace. Named rows put the export's name in front and end with a
// newline, whereas the fixed text and the thrown texts appear bare.
const FailureCase kCases[] = {
    {"BadAlloc", [] { throw std::bad_alloc(); }, -1, "kvSomeExport - out of memory\n"},
    {"LibraryOutOfMemory", [] { CV_Error(cv::Error::StsNoMem, "no room"); }, -1, nullptr},
    {"ImageAllocation", [] { throw int(ENGINE_THROW_IMAGE_ALLOC); }, 102 - 1000, ""},
    {"GuardRow", [] { throw int(ENGINE_THROW_GUARD_ROW); }, ENGINE_THROW_GUARD_ROW, ""},
    {"SolverCode", [] { throw int(121); }, 121, ""},
    {"Library", [] { CV_Error(cv::Error::StsBadArg, "odd size"); }, -2, "library failed"},
    {"Text", [] { throw "CProgMsg - proggress "; }, -3, "CProgMsg - proggress "},
    {"RefusedArgument", [] { throw RefusedArgument{"null plane"}; }, -3, "null plane"},
    {"StandardException", [] { throw std::runtime_error("broken"); }, -4, "kvSomeExport - broken\n"},
    {"Anything", [] { throw 3.5; }, -4, "kvSomeExport - unknown failure\n"},
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, FailureResultTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// OpenCV's text carries the file and line: only its own message is fixed.
TEST(FailureResult, LibraryExhaustionTracesTheLibrarysText) {
    clearTraceLog();
    int result = 0;
    try {
        CV_Error(cv::Error::StsNoMem, "no room");
    } catch (...) {
        result = failureResult(kTable);
    }
    EXPECT_EQ(result, -1);
    const std::string trace = traceLogText();
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(trace.rfind("kvSomeExport - ", 0), 0u) << trace;
    EXPECT_NE(trace.find("no room"), std::string::npos) << trace;
}

}  // namespace
