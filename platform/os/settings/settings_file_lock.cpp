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

}  // namespace

SettingsFileLock::SettingsFileLock(const std::string& settingsPath, int timeoutMs)
    : path_(settingsPath + ".lock") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!tryCreate()) {
        if (errno != EEXIST) return;
        if (isStale()) {
            unlink(path_.c_str());
            continue;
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

bool SettingsFileLock::isStale() const {
    std::ifstream in(path_);
    long pid = 0;
    std::string program, host;
    if (in >> pid) {
        std::getline(in, program);  // rest of the pid line
        std::getline(in, program);
        std::getline(in, host);
        if (pid > 0 && host == hostName()) {
            if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
            const std::string running = programFileName(pid);
            if (!running.empty() && !program.empty() && running != program) return true;
        }
    }
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return false;
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    return age > kStaleAge;
}

}  // namespace kvos
