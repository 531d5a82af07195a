// The "Info" companion file of a segment: element count and a recursive spin
// lock shared by every process that maps it.
#pragma once

#include <cstddef>
#include <cstdint>

// Both sides map this file, so its layout is fixed: 24 bytes in the 64-bit
// builds, 20 in the 32-bit build (the count is pointer-wide).
struct KvIpcInfoHeader {
    std::size_t elementCount;
    std::uint32_t lockWord;        // 0 free, 1 taken; changed only by compare-and-swap
    std::uint32_t recursionCount;  // how often the owner thread holds the lock
    std::uint32_t ownerThread;     // kernel thread id of the holder, kKvIpcNoOwner when free
    std::uint32_t reserved;
};

inline constexpr std::uint32_t kKvIpcNoOwner = 0xFFFFFFFFu;

static_assert(sizeof(KvIpcInfoHeader) == sizeof(std::size_t) + 16);
static_assert(offsetof(KvIpcInfoHeader, lockWord) == sizeof(std::size_t));
static_assert(offsetof(KvIpcInfoHeader, recursionCount) == sizeof(std::size_t) + 4);
static_assert(offsetof(KvIpcInfoHeader, ownerThread) == sizeof(std::size_t) + 8);
static_assert(offsetof(KvIpcInfoHeader, reserved) == sizeof(std::size_t) + 12);

// Writes the header of a freshly created segment: count n, lock free.
void kvIpcInitInfoHeader(KvIpcInfoHeader& header, std::size_t elementCount);

// The recursive spin lock on a mapped header. Nothing here waits.
// tryLock: 0 taken or re-entered by the owner thread, 1 held by another thread.
int kvIpcTryLockHeader(KvIpcInfoHeader& header);
// Releases one level; callers release only what they hold.
void kvIpcUnlockHeader(KvIpcInfoHeader& header);
// The calling thread's kernel id: unique among the live threads of all processes.
std::uint32_t kvIpcCurrentThreadId();
