// What lies at the trace file's place decides whether a line is written: a
// regular file or nothing takes it; a link, a pipe or a folder loses the line
// and nothing else happens (no wait, no link target touched).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "plugins/common/trace/plugin_trace.h"
#include "tests/plugins/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs body in a child process; false when it did not end within a few
// seconds (a trace call that blocks).
bool endsInChild(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    const auto end = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (Clock::now() < end) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

struct Place {
    const char* name;
    // Makes what lies at the trace path; other is a file that must stay as it is.
    std::function<void(const std::string& trace, const std::string& other)> make;
    bool takesLines;
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class TraceFileKindsTest : public ::testing::TestWithParam<Place> {
protected:
    void TearDown() override { unsetenv("KVTRACE"); }
    ScratchFolder scratch;
};

TEST_P(TraceFileKindsTest, OnlyARegularFileOrNothingTakesLines) {
    const std::string trace = scratch.path() + "/documents/kvtrace.txt";
    const std::string other = scratch.file("precious.txt");
    writeWholeFile(other, "precious\n");
    GetParam().make(trace, other);
    setenv("KVTRACE", "1", 1);
    for (const bool newSession : {false, true}) {
        SCOPED_TRACE(newSession ? "new session" : "line");
        ASSERT_TRUE(endsInChild([&] {
            if (newSession) TraceNewSession("KAutoVarnel Startup");
            TraceText("KA-DoStart()", "begin");
        })) << "a trace call blocked";
        EXPECT_EQ(readWholeFile(other), "precious\n");
        if (GetParam().takesLines) {
            EXPECT_NE(readWholeFile(trace).find("KA-DoStart() - begin\n"), std::string::npos);
            EXPECT_EQ(readWholeFile(trace).find("KAutoVarnel Startup new session") != std::string::npos, newSession);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, TraceFileKindsTest,
    ::testing::Values(
        Place{"Nothing", [](const std::string&, const std::string&) {}, true},
        Place{"RegularFile", [](const std::string& t, const std::string&) { writeWholeFile(t, "x\n"); }, true},
        Place{"LinkToAFile", [](const std::string& t, const std::string& o) { fs::create_symlink(o, t); }, false},
        Place{"DanglingLink", [](const std::string& t, const std::string& o) { fs::create_symlink(o + ".new", t); },
              false},
        Place{"Pipe", [](const std::string& t, const std::string&) { ASSERT_EQ(mkfifo(t.c_str(), 0600), 0); }, false},
        Place{"LinkToAPipe",
              [](const std::string& t, const std::string& o) {
                  ASSERT_EQ(mkfifo((o + ".pipe").c_str(), 0600), 0);
                  fs::create_symlink(o + ".pipe", t);
              },
              false},
        Place{"Folder", [](const std::string& t, const std::string&) { fs::create_directory(t); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TraceFileKinds, ADanglingLinkIsNotFollowedToCreateItsTarget) {
    ScratchFolder scratch;
    const std::string target = scratch.file("created-through-link.txt");
    fs::create_symlink(target, scratch.path() + "/documents/kvtrace.txt");
    setenv("KVTRACE", "1", 1);
    TraceNewSession("KAutoVarnel Startup");
    TraceText("KA-DoStart()", "begin");
    unsetenv("KVTRACE");
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
