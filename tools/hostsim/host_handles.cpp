/*
 * Implements handles as heap blocks that pair a byte vector with a lock count, and publishes them
 * through two function tables, one for the filter record and one for the suite. Both tables share
 * the functions here, so a handle made through one can be resized, locked or disposed of through
 * the other.
 */
#include "tools/hostsim/host_handles.h"

#include <cstddef>

namespace hostsim {
namespace {

int gLiveHandles = 0;

int32_t sizeOf(kvhost::HostHandle handle) { return handle ? int32_t(handle->bytes.size()) : 0; }

int16_t setSizeOf(kvhost::HostHandle handle, int32_t size) {
    // A locked block is refused because resizing may move its bytes and break the address
    // lockHandle gave out.
    if (!handle || size < 0 || handle->lockCount > 0) return kvhost::memFullErr;
    handle->bytes.resize(std::size_t(size));
    return 0;
}

char* lockHandle(kvhost::HostHandle handle, uint8_t) {
    if (!handle) return nullptr;
    ++handle->lockCount;
    // The lock is counted even when an empty block yields null, so it still needs its unlock.
    return handle->bytes.empty() ? nullptr : handle->bytes.data();
}

void unlockHandle(kvhost::HostHandle handle) {
    if (handle && handle->lockCount > 0) --handle->lockCount;
}

kvhost::HostStatus suiteSetSize(kvhost::HostHandle handle, int32_t size) {
    return setSizeOf(handle, size) == 0 ? kvhost::kStatusOK : kvhost::kSPBadParameterError;
}

void suiteSetLock(kvhost::HostHandle handle, uint8_t lock, char** address, uint8_t* oldLock) {
    // Must be read before the lock count changes below.
    if (oldLock) *oldLock = handle && handle->lockCount > 0;
    char* where = nullptr;
    if (lock) where = lockHandle(handle, 1);
    else unlockHandle(handle);
    if (address) *address = where;
}

}  // namespace

kvhost::HostHandle newHandle(int32_t size) {
    if (size < 0) return nullptr;
    auto* handle = new kvhost::HostHandleBlock;
    handle->bytes.assign(std::size_t(size), 0);
    ++gLiveHandles;
    return handle;
}

void disposeHandle(kvhost::HostHandle handle) {
    if (!handle) return;
    --gLiveHandles;
    delete handle;
}

int liveHandleCount() { return gLiveHandles; }

kvhost::HandleProcs* handleProcs() {
    static kvhost::HandleProcs procs{1, 6, newHandle, disposeHandle, sizeOf, setSizeOf, lockHandle, unlockHandle};
    return &procs;
}

const kvhost::HandleSuite* handleSuite() {
    static const kvhost::HandleSuite suite{newHandle, disposeHandle, sizeOf, suiteSetSize, suiteSetLock};
    return &suite;
}

}  // namespace hostsim
