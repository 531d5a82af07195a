/*
 * Implements the segment header's recursive lock on plain words in shared memory. Winning the
 * compare-and-swap on lockWord takes the lock; the winner then records its thread id and a count
 * of 1. Further tries by that thread only raise the count, and unlocking lowers it until the last
 * level frees the word.
 */
#include "ipc/kv_ipc_info_header.h"

#include <boost/interprocess/exceptions.hpp>

#include <unistd.h>
#include <atomic>

namespace {
constexpr std::uint32_t kLockFree = 0;
constexpr std::uint32_t kLockTaken = 1;
constexpr const char* kRecursionOverflow = "boost::interprocess::emulation_recursive_mutex recursive lock overflow";

// The fields live in memory that other processes map: every access goes
// through an atomic view so the cross-process races are defined.
std::atomic_ref<std::uint32_t> field(std::uint32_t& word) { return std::atomic_ref<std::uint32_t>(word); }
}  // namespace

void kvIpcInitInfoHeader(KvIpcInfoHeader& header, std::size_t elementCount) {
    header.elementCount = elementCount;
    field(header.recursionCount).store(0);
    field(header.ownerThread).store(kKvIpcNoOwner);
    field(header.reserved).store(0);
    field(header.lockWord).store(kLockFree);
}

std::uint32_t kvIpcCurrentThreadId() { return static_cast<std::uint32_t>(gettid()); }

int kvIpcTryLockHeader(KvIpcInfoHeader& header) {
    const std::uint32_t self = kvIpcCurrentThreadId();
    // A relaxed load is enough: only this thread stores its own id here, so a match cannot come
    // from another thread's race.
    if (field(header.ownerThread).load(std::memory_order_relaxed) == self) {
        const std::uint32_t count = field(header.recursionCount).load(std::memory_order_relaxed);
        if (count == 0xFFFFFFFFu) throw boost::interprocess::interprocess_exception(kRecursionOverflow);
        field(header.recursionCount).store(count + 1, std::memory_order_relaxed);
        return 0;
    }
    std::uint32_t expected = kLockFree;
    if (!field(header.lockWord).compare_exchange_strong(expected, kLockTaken)) return 1;
    field(header.ownerThread).store(self, std::memory_order_relaxed);
    field(header.recursionCount).store(1, std::memory_order_relaxed);
    return 0;
}

void kvIpcUnlockHeader(KvIpcInfoHeader& header) {
    const std::uint32_t held = field(header.recursionCount).load(std::memory_order_relaxed);
    if (held == 0) return;  // nothing held: a count wrapped past zero would keep the lock forever
    // From 2 the count drops to 1 and the lock stays held; from 1 it drops to 0 and the release
    // below follows.
    field(header.recursionCount).store(held - 1, std::memory_order_relaxed);
    if (held != 1) return;
    // The owner is cleared while the word is still taken. Done afterwards, it could erase the id
    // of the next holder, who then could not re-enter.
    field(header.ownerThread).store(kKvIpcNoOwner, std::memory_order_relaxed);
    std::uint32_t expected = kLockTaken;
    field(header.lockWord).compare_exchange_strong(expected, kLockFree);
}
