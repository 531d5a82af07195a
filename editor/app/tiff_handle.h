// A libtiff file with its own message catchers: the library's errors become
// the text of the editor's message, and its warnings (unknown private tags
// and the like) are dropped instead of printed on the console.
#pragma once
#include <memory>
#include <string>

#include <tiffio.h>

class KvTiffHandle {
public:
    KvTiffHandle() = default;
    // Opens over fd, which the handle owns from here on (closed also when
    // the open fails). mode as for TIFFOpen.
    static KvTiffHandle overFd(int fd, const std::string& name, const char* mode);
    KvTiffHandle(KvTiffHandle&& other) noexcept { *this = std::move(other); }
    KvTiffHandle& operator=(KvTiffHandle&&) noexcept;
    ~KvTiffHandle();

    TIFF* get() const { return tif_; }
    explicit operator bool() const { return tif_ != nullptr; }
    // The last error libtiff reported on this file, or "" when none.
    const std::string& lastError() const { return messages_->lastError; }
    // Closes the file now (its descriptor too).
    void close();
    // Closes a file being written without writing the directory libtiff
    // holds: a save that failed half way has nothing to finish, and a
    // directory built half way can be one libtiff refuses to write.
    void abandon();

private:
    struct Messages {
        std::string lastError;
    };
    TIFF* tif_ = nullptr;
    std::unique_ptr<Messages> messages_ = std::make_unique<Messages>();
};
