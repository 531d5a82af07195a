// Who a file on disk is: device, inode, size and modification time. The
// file mode takes the stamp of the picture it reads and writes over it only
// while the file on disk still has that stamp, so a file another program
// replaced or changed meanwhile is never overwritten.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct KvFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const KvFileStamp&) const = default;
};

// The stamp of an open file; nothing when fstat fails.
std::optional<KvFileStamp> fileStampOf(int fd);
// The stamp of the file the path names now (links followed); nothing when it
// is gone or cannot be examined.
std::optional<KvFileStamp> fileStampAt(const std::string& path);
