// The automation plug-in loaded while the settings lock's place holds a
// folder left behind: loading returns, the registration's writes are
// skipped and traced, and the settings file stays as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct LockFolder {
    const char* name;
    bool old;
};

void PrintTo(const LockFolder& folder, std::ostream* out) { *out << folder.name; }

class AutomationHostileSettingsTest : public ::testing::TestWithParam<LockFolder> {
protected:
    ScratchFolder scratch;
};

// The host's start-up in a child process, so that a plug-in that never
// returns is reported instead of holding the test. The child's exit code is
// the start-up status's low byte, 255 when loading failed.
int startUpInChild(const std::string& plugin, bool* returned) {
    const pid_t child = fork();
    if (child == 0) {
        hostsim::Host host;
        if (!host.loadAutomation(plugin)) _exit(255);
        _exit(int(host.automationStartupStatus() & 0x7F));
    }
    const auto end = Clock::now() + std::chrono::seconds(8);
    int status = 0;
    while (Clock::now() < end) {
        if (waitpid(child, &status, WNOHANG) == child) {
            *returned = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    *returned = false;
    return -1;
}

TEST_P(AutomationHostileSettingsTest, LoadingReturnsAndTheSkippedWritesAreTraced) {
    fs::create_directories(scratch.file("plugin"));
    fs::copy_file(KV_AUTOMATION_PLUGIN, scratch.file("plugin/MorvaneVarnelAutomation.so"));
    writeWholeFile(scratch.settingsFile(), "[General]\nbrushSize=24\n");
    const std::string lock = scratch.settingsFile() + ".lock";
    fs::create_directory(lock);
    if (GetParam().old) {
        const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimes(lock.c_str(), hourAgo), 0);
    }
    setenv("KVTRACE", "1", 1);
    bool returned = false;
    const auto start = Clock::now();
    const int status = startUpInChild(scratch.file("plugin/MorvaneVarnelAutomation.so"), &returned);
    unsetenv("KVTRACE");
    ASSERT_TRUE(returned) << "the host's start-up never returned";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readWholeFile(scratch.settingsFile()), "[General]\nbrushSize=24\n");
    const std::string trace = readWholeFile(scratch.path() + "/documents/kvtrace.txt");
    EXPECT_NE(trace.find("KA- CRegistry write skipped - AUTO_PLUGIN_EXISTS"), std::string::npos) << trace;
    EXPECT_NE(trace.find("KA- CRegistry write skipped - AUTO_PLUGIN_LISTENING_ID"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(LockFolders, AutomationHostileSettingsTest,
                         ::testing::Values(LockFolder{"Fresh", false}, LockFolder{"Old", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
