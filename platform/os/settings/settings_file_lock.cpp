#include "platform/os/settings/settings_file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kvos {
namespace {

// QLockFile's default: a lock older than this is taken to be left behind.
constexpr auto kStaleAge = std::chrono::seconds(30);
constexpr auto kRetryPause = std::chrono::milliseconds(5);
constexpr size_t kMostLockText = 4096;

std::string firstLineOf(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string programFileName(long pid) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    std::string path(target, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lockFileText() {
    std::ostringstream out;
    out << getpid() << '\n'
        << programFileName(getpid()) << '\n'
        << hostName() << '\n'
        << firstLineOf("/etc/machine-id") << '\n'
        << firstLineOf("/proc/sys/kernel/random/boot_id") << '\n';
    return out.str();
}

// The text of a lock file, read without following a link and without waiting
// on a pipe; empty when it is not a regular file.
std::string lockTextOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[kMostLockText];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) text.assign(buffer, size_t(n));
    }
    close(fd);
    return text;
}

}  // namespace

SettingsFileLock::SettingsFileLock(const std::string& settingsPath, int timeoutMs) : path_(settingsPath + ".lock") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Every pass checks the deadline: a lock that can be neither taken nor
    // broken must never hold the caller (a host loading a plug-in) for good.
    while (!tryCreate()) {
        if (errno != EEXIST) return;
        switch (stateOfOtherLock()) {
        case OtherLock::Held: break;
        case OtherLock::Stale:
            // A stale lock that unlink refuses cannot be broken at all.
            if (unlink(path_.c_str()) != 0 && errno != ENOENT) return;
            break;
        case OtherLock::NotALock:
            // Only regular files are locks; a folder or a pipe in their
            // place is never removed by its owner, so waiting is useless.
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(kRetryPause);
    }
}

SettingsFileLock::~SettingsFileLock() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
}

bool SettingsFileLock::tryCreate() {
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string text = lockFileText();
    if (write(fd, text.data(), text.size()) != ssize_t(text.size())) {
        const int saved = errno;
        unlink(path_.c_str());
        close(fd);
        errno = saved == 0 ? EIO : saved;
        return false;
    }
    flock(fd, LOCK_EX | LOCK_NB);  // as QLockFile does, for tools that look at it
    fd_ = fd;
    return true;
}

SettingsFileLock::OtherLock SettingsFileLock::stateOfOtherLock() const {
    struct stat st {};
    if (lstat(path_.c_str(), &st) != 0) return OtherLock::Held;  // gone meanwhile: try again
    if (!S_ISREG(st.st_mode)) return OtherLock::NotALock;
    std::istringstream in(lockTextOf(path_));
    long pid = 0;
    std::string program, host;
    if (in >> pid) {
        std::getline(in, program);  // rest of the pid line
        std::getline(in, program);
        std::getline(in, host);
        if (pid > 0 && host == hostName()) {
            if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) return OtherLock::Stale;
            const std::string running = programFileName(pid);
            if (!running.empty() && !program.empty() && running != program) return OtherLock::Stale;
        }
    }
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    return age > kStaleAge ? OtherLock::Stale : OtherLock::Held;
}

}  // namespace kvos
