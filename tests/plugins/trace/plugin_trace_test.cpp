// The opt-in support trace: only while KVTRACE exists, one line per call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/host/host_codes.h"
#include "plugins/common/trace/host_error_text.h"
#include "plugins/common/trace/plugin_trace.h"
#include "tests/plugins/support/scratch_folder.h"

namespace {

// The scratch member points the documents folder into itself, which is where tracePath looks.
// TearDown clears KVTRACE so that tracing does not carry over into a later test.
class PluginTraceTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("KVTRACE"); }
    std::string tracePath() const { return scratch.path() + "/documents/kvtrace.txt"; }
    ScratchFolder scratch;
};

TEST_F(PluginTraceTest, OffWithoutTheVariableTouchesNoFile) {
    // The variable may come from the environment the tests were started in.
    unsetenv("KVTRACE");
    TraceNewSession("KAutoVarnel Startup");
    TraceText("KA-DoStart()", "begin");
    EXPECT_FALSE(std::filesystem::exists(tracePath()));
}

TEST_F(PluginTraceTest, AnEmptyVariableSwitchesItOnAndLinesPairTextAndValue) {
    setenv("KVTRACE", "", 1);
    TraceInt("KA-Selector", 3);
    TraceText("KA-DoStart()", "begin");
    // A null text is written as an empty value, so the line still ends with the separator and its
    // trailing space.
    TraceText("KA-null", nullptr);
    TraceDouble("KA-double", 0.5);
    EXPECT_EQ(readWholeFile(tracePath()),
              "KA-Selector - 3\nKA-DoStart() - begin\nKA-null - \nKA-double - 5.000000e-01\n");
    // Written after the exact comparison above, so this line is searched for instead. Pointers
    // appear as unpadded hex.
    TracePointer("KA-Create IPC - end, gIPCProc", reinterpret_cast<void*>(0x1234));
    EXPECT_NE(readWholeFile(tracePath()).find("KA-Create IPC - end, gIPCProc - 0x1234\n"), std::string::npos);
}

TEST_F(PluginTraceTest, NewSessionEmptiesTheFileAndWritesTheSystemHeader) {
    setenv("KVTRACE", "1", 1);
    TraceText("old", "line");
    TraceNewSession("KAutoVarnel Startup");
    const std::string text = readWholeFile(tracePath());
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // check.
    EXPECT_EQ(text.rfind("KAutoVarnel Startup new session\nSystem Information:\n===================\nOEM ID: ", 0), 0u);
    EXPECT_EQ(text.find("old - line"), std::string::npos);
    for (const char* label : {"Processor Architecture: ", "Number of CPUs: ", "Page size: ", "Windows Version: "})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    // The closing rule is 19 equals signs and a line end, 20 characters in all; nothing may follow
    // it.
    EXPECT_EQ(text.substr(text.size() - 20), "===================\n");
}

TEST_F(PluginTraceTest, AFileThatCannotBeOpenedLosesTheLineQuietly) {
    setenv("KVTRACE", "1", 1);
    // Overrides the folder set by scratch with one that does not exist. The trace must not create
    // it, so the line is dropped.
    setenv("XDG_DOCUMENTS_DIR", (scratch.path() + "/missing/folder").c_str(), 1);
    TraceText("KA-lost", "line");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() + "/missing"));
}

// The four bytes of a status are also shown as characters: 0x5061726d is 0x50 P, 0x61 a, 0x72 r,
// 0x6d m. Zero is printed bare, without the "err" prefix.
TEST(HostErrorText, StatusesReadAsHexAndFourCharacters) {
    EXPECT_STREQ(FormatHostError(0), "0");
    EXPECT_STREQ(FormatHostError(kvhost::kSPSuiteNotFoundError), "err 0x53214664 (S!Fd)");
    EXPECT_STREQ(FormatHostError(kvhost::kSPBadParameterError), "err 0x5061726d (Parm)");
}

TEST(PlatformFacts, SixtyFourBitBuildsRunOnSixtyFourBitSystems) {
    // WOW64 runs 32-bit programs on 64-bit Windows, so a 64-bit build is never under it. A 32-bit
    // build could see either answer, and nothing is checked there.
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(Is64BitWindows());
        EXPECT_FALSE(IsWow64());
    }
}

}  // namespace
