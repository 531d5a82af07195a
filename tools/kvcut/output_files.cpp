#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvcut {
namespace {

std::string failure(const std::string& path, int err) { return "cannot write " + path + ": " + std::strerror(err); }

mode_t creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeBytes(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// A fresh unused name beside path, so that renames stay on one file system.
bool reserveNameBeside(const std::string& path, const char* kind, std::string& name, int& fd) {
    std::string pattern = path + kind + "-XXXXXX";
    fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    name = pattern;
    return true;
}

bool writeTemporary(const OutputFile& file, std::string& temporary, std::string& error) {
    int fd = -1;
    if (!reserveNameBeside(file.path, ".partial", temporary, fd)) {
        error = failure(file.path, errno);
        return false;
    }
    const bool written = fchmod(fd, creationMode()) == 0 && writeBytes(fd, file.bytes);
    const int writeErr = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        error = failure(file.path, written ? errno : writeErr);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Something other than a file in an output's place cannot be replaced: say so
// before anything is put in place.
bool placeTakesAFile(const std::string& path, std::string& error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
    error = failure(path, S_ISDIR(st.st_mode) ? EISDIR : EEXIST);
    return false;
}

// An earlier file at an output's place, kept under a second name until every
// output is in place, so that a failure can put it back.
struct Earlier {
    std::string kept;  // empty: there was no earlier file
};

bool keepEarlier(const std::string& path, Earlier& earlier, std::string& error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return true;
    int fd = -1;
    if (!reserveNameBeside(path, ".earlier", earlier.kept, fd)) {
        error = failure(path, errno);
        return false;
    }
    close(fd);
    // A second link leaves the earlier file at its name until the new one
    // replaces it in one step; where links are refused, it moves aside.
    if (unlink(earlier.kept.c_str()) == 0 &&
        (link(path.c_str(), earlier.kept.c_str()) == 0 || rename(path.c_str(), earlier.kept.c_str()) == 0))
        return true;
    error = failure(path, errno);
    earlier.kept.clear();
    return false;
}

void putBack(const std::string& path, const Earlier& earlier) {
    if (earlier.kept.empty()) std::remove(path.c_str());
    else std::rename(earlier.kept.c_str(), path.c_str());
}

}  // namespace

bool writeAllOrNothing(const std::vector<OutputFile>& files, std::string& error) {
    for (const OutputFile& file : files)
        if (!placeTakesAFile(file.path, error)) return false;
    std::vector<std::string> temporaries;
    auto removeTemporaries = [&](size_t from) {
        for (size_t j = from; j < temporaries.size(); ++j) std::remove(temporaries[j].c_str());
    };
    for (const OutputFile& file : files) {
        std::string temporary;
        if (!writeTemporary(file, temporary, error)) {
            removeTemporaries(0);
            return false;
        }
        temporaries.push_back(temporary);
    }
    std::vector<Earlier> earlier(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!keepEarlier(files[i].path, earlier[i], error)) {
            for (size_t j = 0; j < i; ++j)
                if (!earlier[j].kept.empty()) std::rename(earlier[j].kept.c_str(), files[j].path.c_str());
            removeTemporaries(0);
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            error = failure(files[i].path, errno);
            // A matte without its cut-out is half an output: every place gets
            // back what it held before this call.
            for (size_t j = 0; j < i; ++j) putBack(files[j].path, earlier[j]);
            for (size_t j = i; j < files.size(); ++j)
                if (!earlier[j].kept.empty()) std::rename(earlier[j].kept.c_str(), files[j].path.c_str());
            removeTemporaries(i);
            return false;
        }
    }
    for (const Earlier& e : earlier)
        if (!e.kept.empty()) std::remove(e.kept.c_str());
    return true;
}

}  // namespace kvcut
