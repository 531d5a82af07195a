// The editor started as a child process. The child is kept until it has
// been reaped, so a process id is never checked or signalled after the
// system may have given it to another process.
#pragma once
#include <sys/types.h>
#include <string>

class EditorProcess {
public:
    EditorProcess() = default;
    ~EditorProcess();
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;

    // Starts program with no arguments in folder; false when it cannot start.
    bool start(const std::string& program, const std::string& folder);
    // Reaps the child when it has ended; true while it runs.
    bool running();
    // Ends a child that still runs and reaps it; true when one was ended.
    bool terminate();
    pid_t pid() const { return pid_; }
    int exitStatus() const { return status_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = true;
    int status_ = 0;
};
