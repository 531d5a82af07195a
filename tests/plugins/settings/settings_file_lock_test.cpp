// The settings lock under hostile leftovers in its place: whatever lies
// there, taking the lock returns within its bound, and a write it could not
// lock leaves the settings file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/os/settings/settings_file.h"
#include "platform/os/settings/settings_file_lock.h"
#include "tests/plugins/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The wait the lock itself is given. The watchdog is far longer, so a lock that merely uses up its
// timeout is not taken for one that hangs.
constexpr int kTimeoutMs = 300;
constexpr auto kWatchdog = std::chrono::seconds(5);

// GaveUp also covers a child that died from a signal, since inChild counts only exit code 0 as
// Locked.
enum class Outcome { Locked, GaveUp, NeverReturned };

// Runs body in a child process and waits for it at most the watchdog's time:
// a lock that loops for good is reported, not waited for.
Outcome inChild(const std::function<bool()>& body) {
    const pid_t child = fork();
    // _exit skips destructors and exit handlers, so the child does not delete the scratch folder
    // its parent is still using.
    if (child == 0) _exit(body() ? 0 : 1);
    const auto end = Clock::now() + kWatchdog;
    int status = 0;
    while (Clock::now() < end) {
        // WNOHANG makes this a poll, so the loop can notice the deadline while the child is still
        // running.
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Locked : Outcome::GaveUp;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    // After the kill this wait may block: it collects the child so that no zombie is left behind.
    waitpid(child, &status, 0);
    return Outcome::NeverReturned;
}

// Sets access and modification time one hour back, on a link itself rather than on its target.
// Call it last, because later changes to the file or folder would make it young again.
void makeOld(const std::string& path) {
    const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(lutimes(path.c_str(), hourAgo), 0);
}

// One thing that may lie at the lock's path. make receives that path, the settings path plus
// ".lock", and expected is what an attempt to lock must then come to.
struct Leftover {
    const char* name;
    std::function<void(const std::string& lock)> make;
    Outcome expected;
};

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

class SettingsFileLockTest : public ::testing::TestWithParam<Leftover> {
protected:
    ScratchFolder scratch;
};

TEST_P(SettingsFileLockTest, ReturnsWithinItsBoundWhateverLiesInThePlaceOfTheLock) {
    const std::string settings = scratch.file("settings.conf");
    GetParam().make(settings + ".lock");
    const auto start = Clock::now();
    // The attempt runs under the child's process id, so a lock file naming the test process
    // belongs to someone else who is alive.
    const Outcome outcome = inChild([&] { return kvos::SettingsFileLock(settings, kTimeoutMs).locked(); });
    EXPECT_EQ(outcome, GetParam().expected);
    // The bound is 300 ms plus 2 s of slack for the fork and the polling. A child stopped by the
    // watchdog after 5 s fails here too.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTimeoutMs) + std::chrono::seconds(2));
}

// Only an empty place or a stale regular file ends in Locked. Age alone does not help a folder or
// a pipe: the old ones are given up on just like the fresh ones.
const Leftover kLeftovers[] = {
    {"Nothing", [](const std::string&) {}, Outcome::Locked},
    {"StaleFileOfAGoneOwner",
     [](const std::string& lock) {
         // The first line is the owner's process id. 999999999 is above the highest id Linux hands
         // out, so no running process can match it.
         writeWholeFile(lock, "999999999\nkvvarnel4_x64\nnowhere\n");
         makeOld(lock);
     },
     Outcome::Locked},
    {"FreshFileOfALiveOwner",
     [](const std::string& lock) {
         // This process is alive; its lock is young, so it is waited for.
         writeWholeFile(lock, std::to_string(getpid()) + "\n\n\n");
     },
     Outcome::GaveUp},
    {"FreshFolder", [](const std::string& lock) { fs::create_directory(lock); }, Outcome::GaveUp},
    {"OldFolder",
     [](const std::string& lock) {
         fs::create_directory(lock);
         makeOld(lock);
     },
     Outcome::GaveUp},
    {"OldFolderWithAFileInside",
     [](const std::string& lock) {
         fs::create_directory(lock);
         writeWholeFile(lock + "/inside", "x");
         // Comes after the file is written, since adding an entry renews the folder's modification
         // time.
         makeOld(lock);
     },
     Outcome::GaveUp},
    {"Pipe", [](const std::string& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, Outcome::GaveUp},
    {"OldPipe",
     [](const std::string& lock) {
         // Opening a pipe for reading normally blocks until a writer appears, so a lock that
         // simply opened it would show up as NeverReturned.
         ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
         makeOld(lock);
     },
     Outcome::GaveUp},
    {"LinkToAPipe",
     [](const std::string& lock) {
         ASSERT_EQ(mkfifo((lock + ".pipe").c_str(), 0600), 0);
         fs::create_symlink(lock + ".pipe", lock);
     },
     Outcome::GaveUp},
};

INSTANTIATE_TEST_SUITE_P(Leftovers, SettingsFileLockTest, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFileLockLeftovers, AWriteThatCannotLockLeavesTheFileAndTheLeftoverAsTheyWere) {
    ScratchFolder scratch;
    const std::string settings = scratch.file("settings.conf");
    writeWholeFile(settings, "[General]\nkept=1\n");
    fs::create_directory(settings + ".lock");
    makeOld(settings + ".lock");
    // The edit itself asks for a write by returning true, so GaveUp can only come from the lock
    // that was not obtained. The folder is an hour old, which must not lead to its removal.
    const Outcome outcome = inChild([&] {
        return kvos::editSettingsFile(settings, true, [](kvos::IniDocument& d) {
            d.set("", "added", "2");
            return true;
        });
    });
    EXPECT_EQ(outcome, Outcome::GaveUp);
    EXPECT_EQ(readWholeFile(settings), "[General]\nkept=1\n");
    EXPECT_TRUE(fs::is_directory(settings + ".lock"));
}

}  // namespace
