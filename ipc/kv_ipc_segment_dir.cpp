/*
 * Builds the path of the segment folder from the environment and opens, creates and removes files
 * in it. Opening goes through createSegmentDir, which checks both folders and then clears
 * leftovers from the root before the file is touched. The removal functions only recompute the
 * path and create nothing, so they find the file only while the environment yields the same root
 * as when it was opened. System errors on the opening path become Boost exceptions, while removal
 * reports failure as false.
 */
#include "ipc/kv_ipc_segment_dir.h"

#include <boost/interprocess/exceptions.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* kRootPrefix = "/boost_interprocess_";
constexpr const char* kDefaultTemporaryFolder = "/tmp";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kSegmentFileMode = 0600;
constexpr int kOpenTries = 3;
constexpr auto kBusyRetryDelay = std::chrono::milliseconds(250);

[[noreturn]] void throwSystemError(int error) {
    throw boost::interprocess::interprocess_exception(boost::interprocess::error_info(error));
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A variable that is set but empty counts as missing, so the search moves on to the next name.
std::string firstSetVariable(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::string value = environmentValue(name);
        if (!value.empty()) return value;
    }
    return {};
}

std::string accountLoginName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return {};
    // pw_name points into the local buffer; returning a std::string copies the text before the
    // buffer goes away.
    return found->pw_name;
}

std::string userName() {
    std::string name = firstSetVariable({"USERNAME", "USER"});
    return name.empty() ? accountLoginName() : name;
}

// The name becomes part of a path: it must not lead out of the temporary folder.
bool isSafeUserName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

// Creates the folder 0700 when missing, then insists that it is a real folder
// (no link) owned by this user, and tightens a mode left open by someone else.
void ensurePrivateFolder(const std::string& path) {
    // EEXIST is accepted because the checks below judge whatever already stands there.
    if (mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) throwSystemError(errno);
    // Owner and mode are checked and changed through this one descriptor, so they concern the same
    // folder even if the path is renamed meanwhile. O_NOFOLLOW applies to the last path component
    // only.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throwSystemError(errno);
    struct stat info {};
    int error = fstat(fd, &info) != 0 ? errno : 0;
    if (!error && info.st_uid != geteuid()) error = EACCES;
    // The mask 07777 also covers the setuid, setgid and sticky bits, so 01700 is reset to 0700
    // just as 0755 is.
    if (!error && (info.st_mode & 07777) != kPrivateFolderMode && fchmod(fd, kPrivateFolderMode) != 0) error = errno;
    close(fd);
    // Thrown only after close, so the descriptor does not leak; the code was saved earlier because
    // close may overwrite errno.
    if (error) throwSystemError(error);
}

bool isKeptEntry(const std::string& name) {
    return name == kKvIpcSegmentFolderName || (!name.empty() && name.front() == '.');
}

// Deletes every entry of the root but the segment folder and dot entries.
// remove_all never follows a link: a link is removed, not what it points to.
void cleanRoot(const std::string& root) {
    std::error_code error;
    std::filesystem::directory_iterator entries(root, error);
    if (error) return;
    for (const auto& entry : entries) {
        if (isKeptEntry(entry.path().filename().string())) continue;
        std::error_code ignored;
        // An entry that cannot be deleted is passed over, and the loop goes on with the next one.
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

std::string segmentFolderOf(const std::string& root) { return root + "/" + kKvIpcSegmentFolderName; }

bool isBusy(int error) { return error == EBUSY || error == ETXTBSY || error == EAGAIN || error == EINTR; }

void createEmptyFile(const std::string& path) {
    // O_EXCL makes a name already in use fail with EEXIST, which isBusy does not count, so
    // openSegmentFile reports it without a retry. The new file has 0 bytes and must be given its
    // size before its contents are mapped.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSegmentFileMode);
    if (fd < 0) throwSystemError(errno);
    close(fd);
}

boost::interprocess::file_mapping openOnce(const std::string& path, KvIpcOpenMode mode) {
    if (mode == KvIpcOpenMode::createNew) createEmptyFile(path);
    return boost::interprocess::file_mapping(path.c_str(), boost::interprocess::read_write);
}
}  // namespace

void getSegmentRootDir(std::string& root) {
    const std::string user = userName();
    if (!isSafeUserName(user)) throwSystemError(EINVAL);
    std::string folder = firstSetVariable({"TMP", "TMPDIR"});
    if (folder.empty()) folder = kDefaultTemporaryFolder;
    // Assigned last, so root keeps its old value when the name is rejected. With neither folder
    // variable set and user "kv", the result is /tmp/boost_interprocess_kv.
    root = folder + kRootPrefix + user;
}

std::string createSegmentDir() {
    std::string root;
    getSegmentRootDir(root);
    ensurePrivateFolder(root);
    const std::string folder = segmentFolderOf(root);
    ensurePrivateFolder(folder);
    // Cleaning waits until both folders have passed their checks, so nothing is deleted in a root
    // owned by another user.
    cleanRoot(root);
    return folder;
}

boost::interprocess::file_mapping openSegmentFile(const std::string& name, KvIpcOpenMode mode) {
    const std::string path = createSegmentDir() + "/" + name;
    for (int attempt = 1;; ++attempt) {
        try {
            return openOnce(path, mode);
        } catch (const boost::interprocess::interprocess_exception& failure) {
            // Attempts 1 and 2 may wait and go round again; attempt 3 rethrows, so the waits add
            // up to 500 ms at most. Other errors leave at once.
            if (attempt >= kOpenTries || !isBusy(failure.get_native_error())) throw;
        }
        std::this_thread::sleep_for(kBusyRetryDelay);
    }
}

bool removeSegmentFile(const std::string& name) noexcept {
    try {
        std::string root;
        getSegmentRootDir(root);
        return unlink((segmentFolderOf(root) + "/" + name).c_str()) == 0;
    } catch (...) {
        return false;
    }
}

bool removeSegmentFileIfOpenAs(const std::string& name, int fd) noexcept {
    try {
        std::string root;
        getSegmentRootDir(root);
        const std::string path = segmentFolderOf(root) + "/" + name;
        struct stat open {
        }, named{};
        if (fstat(fd, &open) != 0 || lstat(path.c_str(), &named) != 0) return false;
        // Inode numbers are unique only within one device, hence both comparisons. A link under
        // this name has its own inode, since lstat does not follow it, and so does not match.
        if (open.st_dev != named.st_dev || open.st_ino != named.st_ino) return false;
        return unlink(path.c_str()) == 0;
    } catch (...) {
        return false;
    }
}

bool segmentFileHolds(int fd, std::size_t bytes) noexcept {
    struct stat info {};
    // The sign is tested before the cast, as a negative size would turn into a huge unsigned
    // number.
    return fstat(fd, &info) == 0 && info.st_size >= 0 && static_cast<std::size_t>(info.st_size) >= bytes;
}
