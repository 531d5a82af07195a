/*
 * Redirects the process's descriptor 2 rather than the stdio stream, so text that C libraries
 * write is dropped too, and the destructor restores the saved duplicate.
 */
#include "quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kvcut {

QuietStderr::QuietStderr(bool quiet) {
    if (!quiet) return;
    std::fflush(stderr);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) return;
    saved_ = dup(STDERR_FILENO);
    if (saved_ >= 0) dup2(devNull, STDERR_FILENO);
    close(devNull);
}

QuietStderr::~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace kvcut
