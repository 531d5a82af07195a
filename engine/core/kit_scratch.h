// The one owner of the kit's scratch (resize work buffers, filter states):
// allocated with the kit's allocator and freed on every way out, so a
// failed allocation is thrown and never used as a buffer.
#pragma once
#include <cstdint>
#include <new>

#include "platform/primitives/scratch_alloc.h"

class KitScratch {
public:
    // Nothing for a size that is not positive; memory exhaustion otherwise
    // throws std::bad_alloc.
    explicit KitScratch(int64_t bytes) {
        if (bytes > 0 && !(p_ = kvp::mallocScratch8u(bytes))) throw std::bad_alloc();
    }
    // The same, throwing `failureText` where a caller's contract names one.
    KitScratch(int64_t bytes, const char* failureText) {
        if (bytes > 0 && !(p_ = kvp::mallocScratch8u(bytes))) throw failureText;
    }
    ~KitScratch() { kvp::freeScratch8u(p_); }
    KitScratch(const KitScratch&) = delete;
    KitScratch& operator=(const KitScratch&) = delete;

    uint8_t* get() const noexcept { return p_; }

private:
    uint8_t* p_ = nullptr;
};
