// Runs a piece of a test in a second, real process (fork) and hands back its
// exit code as the program would see it (-1 stays -1).
#pragma once

#include <cstdio>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kChildCrashed = 1000;
inline constexpr int kChildThrew = 99;

// Starts body in a forked child; finish with waitForChild.
inline pid_t startChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = kChildThrew;
        try {
            code = body();
        } catch (...) {}
        // No destructors, no gtest teardown: the parent owns everything.
        _exit(code & 0xFF);
    }
    return pid;
}

inline int waitForChild(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return kChildCrashed;
    return static_cast<signed char>(WEXITSTATUS(status));
}

inline int runInChild(const std::function<int()>& body) { return waitForChild(startChild(body)); }
