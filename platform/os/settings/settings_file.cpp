/*
 * Reads a settings file whole and edits it as one locked cycle of read, change and replace. An
 * edit takes the lock, parses the current text, hands the document to the caller's function and
 * swaps in the new text by rename. The lock object lives until the edit returns, so the rename
 * still happens under it.
 */
#include "platform/os/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/os/settings/settings_file_lock.h"
#include "platform/os/user_folders.h"

namespace kvos {
namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// write may take only part of the text or be interrupted by a signal, so the loop carries on from
// the bytes already done.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Temporary file in the same folder, then rename: a reader sees the old or
// the new file whole, never a part.
bool replaceFile(const std::string& path, const std::string& text) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st {};
    // mkstemp creates the file readable by its owner only, so the old file's mode is copied over,
    // or 0644 used for a new one.
    const mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(0644);
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after an earlier
    // failure.
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

}  // namespace

bool settingsFileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> readSettingsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

bool editSettingsFile(const std::string& path, bool create, const std::function<bool(IniDocument&)>& change) {
    // The lock file sits in the same folder, so the folder must exist before the lock is taken.
    if (create && !makeFolders(folderOf(path))) return false;
    SettingsFileLock lock(path);
    if (!lock.locked()) return false;
    std::optional<std::string> text = readSettingsFile(path);
    if (!text) {
        // A file that exists but can't be read must not pass for an empty one, or the replacement
        // would drop its contents.
        if (!create || settingsFileExists(path)) return false;
        text = std::string();
    }
    IniDocument document(*text);
    if (!change(document)) return false;
    return replaceFile(path, document.text());
}

}  // namespace kvos
