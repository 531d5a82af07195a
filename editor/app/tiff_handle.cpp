/*
 * Wraps opening, moving and closing a libtiff file so that its descriptor has one owner and its
 * errors land in a string beside it. libtiff keeps a raw pointer to that string, which is why it
 * lives in a heap block: moving the handle moves ownership but not the address.
 */
#include "app/tiff_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace {

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Each error replaces the one before. Returning 1 tells libtiff the message is handled, so its
// global handler stays silent.
int keepError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    auto* last = static_cast<std::string*>(userData);
    *last = module && *module ? std::string(module) + ": " + text : std::string(text);
    return 1;
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

KvTiffHandle KvTiffHandle::overFd(int fd, const std::string& name, const char* mode) {
    KvTiffHandle handle;
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) {
        ::close(fd);
        handle.messages_->lastError = "out of memory";
        return handle;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &handle.messages_->lastError);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, nullptr);
    handle.tif_ = TIFFFdOpenExt(fd, name.c_str(), mode, options.get());
    // libtiff leaves the descriptor open when the open fails.
    if (!handle.tif_) ::close(fd);
    return handle;
}

KvTiffHandle& KvTiffHandle::operator=(KvTiffHandle&& other) noexcept {
    if (this != &other) {
        close();
        tif_ = other.tif_;
        other.tif_ = nullptr;
        messages_ = std::move(other.messages_);
        // The emptied handle gets a new block, so lastError() still has something to read.
        other.messages_ = std::make_unique<Messages>();
    }
    return *this;
}

KvTiffHandle::~KvTiffHandle() { close(); }

void KvTiffHandle::close() {
    if (tif_) TIFFClose(tif_);
    tif_ = nullptr;
}

void KvTiffHandle::abandon() {
    if (tif_) TIFFSetMode(tif_, O_RDONLY);  // a read-only handle closes without writing
    close();
}
