/*
 * Finds the user's config and documents folders and the folder of the running module, and creates
 * folder chains. Lookups go from the most specific source to the most general and return nullopt
 * when none yields an absolute path. The documents lookup builds on the other two, using the home
 * folder and the config folder's user-dirs.dirs.
 */
#include "platform/os/user_folders.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace kvos {
namespace {

// An empty or relative value is treated as unset, so the result can't depend on the current
// directory.
std::optional<std::string> environmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> homeFolder() {
    if (auto home = environmentPath("HOME")) return home;
    // Covers processes started without a usable HOME. The passwd record is static storage that a
    // later call may overwrite, hence the string copy.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return std::string(pw->pw_dir);
    return std::nullopt;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: "$HOME/..." or an absolute path.
std::optional<std::string> documentsFromUserDirs(const std::string& home) {
    auto config = userConfigFolder();
    if (!config) return std::nullopt;
    std::ifstream in(*config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        // Matches only at the start of the line, which also skips commented-out entries.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs"; 5 is the length of "$HOME".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> userConfigFolder() {
    if (auto config = environmentPath("XDG_CONFIG_HOME")) return config;
    if (auto home = homeFolder()) return *home + "/.config";
    return std::nullopt;
}

std::optional<std::string> userDocumentsFolder() {
    if (auto documents = environmentPath("XDG_DOCUMENTS_DIR")) return documents;
    auto home = homeFolder();
    if (!home) return std::nullopt;
    // A folder from user-dirs.dirs must exist to be used, while one from the environment is
    // returned unchecked.
    if (auto documents = documentsFromUserDirs(*home); documents && isFolder(*documents)) return documents;
    if (isFolder(*home + "/Documents")) return *home + "/Documents";
    return home;
}

std::optional<std::string> moduleFolder() {
    Dl_info info{};
    // The address of this very function identifies the binary that contains it. realpath then
    // follows symbolic links, so the folder is that of the real file, not of a link to it.
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || !info.dli_fname) return std::nullopt;
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved)) return std::nullopt;
    std::string path(resolved);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Parents are made first by recursion, down to the first folder that exists. For "/a/b/" the inner
// call creates "/a/b", the outer mkdir reports EEXIST and the folder test turns that into success.
// The same test covers another process creating the folder in between.
bool makeFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (isFolder(path)) return true;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), mode)) return false;
    return mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && isFolder(path));
}

}  // namespace kvos
