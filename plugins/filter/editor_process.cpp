/*
 * Starts the editor with posix_spawn and follows it by polling waitpid without blocking. running()
 * does all the reaping, and once it has set reaped_ the later calls leave the process id alone.
 * terminate() and the destructor build on that.
 */
#include "plugins/filter/editor_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

// How long an ended editor gets to leave before it is killed.
constexpr auto kTerminateGrace = std::chrono::milliseconds(2000);
constexpr auto kReapPause = std::chrono::milliseconds(10);

}  // namespace

EditorProcess::~EditorProcess() { terminate(); }

bool EditorProcess::start(const std::string& program, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    bool ok = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ok = ok && posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) return false;
    pid_ = pid;
    reaped_ = false;
    return true;
}

bool EditorProcess::running() {
    // reaped_ starts out true, so before a start this returns without calling waitpid on -1, which
    // would collect any child of the host.
    if (reaped_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    // ECHILD means no such child is left to wait for. It counts as ended with status 0, otherwise
    // the last loop of terminate() would never finish.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reaped_ = true;
        status_ = status;
    }
    return !reaped_;
}

bool EditorProcess::terminate() {
    if (!running()) return false;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kTerminateGrace;
    while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kReapPause);
    if (running()) {
        kill(pid_, SIGKILL);
        while (running()) std::this_thread::sleep_for(kReapPause);
    }
    return true;
}
