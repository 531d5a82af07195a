/*
 * Fills a stamp from fstat on an open descriptor or from stat on a path. Both go through
 * stampFrom, so stamps from either source compare field by field.
 */
#include "app/file_stamp.h"

#include <sys/stat.h>

namespace {
KvFileStamp stampFrom(const struct stat& s) {
    KvFileStamp stamp;
    stamp.device = uint64_t(s.st_dev);
    stamp.inode = uint64_t(s.st_ino);
    stamp.size = int64_t(s.st_size);
    stamp.modifiedSeconds = int64_t(s.st_mtim.tv_sec);
    // Distinguishes changes made within the same second.
    stamp.modifiedNanoseconds = int64_t(s.st_mtim.tv_nsec);
    return stamp;
}
}  // namespace

std::optional<KvFileStamp> fileStampOf(int fd) {
    struct stat s {};
    if (fstat(fd, &s) != 0) return std::nullopt;
    return stampFrom(s);
}

std::optional<KvFileStamp> fileStampAt(const std::string& path) {
    struct stat s {};
    if (stat(path.c_str(), &s) != 0) return std::nullopt;
    return stampFrom(s);
}
