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

// The temporary file beside `path`, so that the rename stays on one file system.
bool writeTemporary(const OutputFile& file, std::string& temporary, std::string& error) {
    std::vector<char> name(file.path.begin(), file.path.end());
    const char suffix[] = ".partial-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = failure(file.path, errno);
        return false;
    }
    temporary = name.data();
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

}  // namespace

bool writeAllOrNothing(const std::vector<OutputFile>& files, std::string& error) {
    std::vector<std::string> temporaries;
    auto removeTemporaries = [&] {
        for (const std::string& t : temporaries) std::remove(t.c_str());
    };
    for (const OutputFile& file : files) {
        std::string temporary;
        if (!writeTemporary(file, temporary, error)) {
            removeTemporaries();
            return false;
        }
        temporaries.push_back(temporary);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            error = failure(files[i].path, errno);
            // A matte without its cut-out is half an output: take back what
            // this call already put in place.
            for (size_t j = 0; j < i; ++j) std::remove(files[j].path.c_str());
            for (size_t j = i; j < temporaries.size(); ++j) std::remove(temporaries[j].c_str());
            return false;
        }
    }
    return true;
}

}  // namespace kvcut
