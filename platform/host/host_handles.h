// Movable memory blocks that the host keeps for a plug-in between calls.
#pragma once
#include <cstdint>

namespace kvhost {

struct HostHandleBlock;  // owned by the host
using HostHandle = HostHandleBlock*;

struct HandleProcs {
    int16_t version;
    int16_t numProcs;
    HostHandle (*newProc)(int32_t size);
    void (*disposeProc)(HostHandle handle);
    int32_t (*getSizeProc)(HostHandle handle);
    int16_t (*setSizeProc)(HostHandle handle, int32_t newSize);
    // Returns the block's address, valid until the matching unlock.
    char* (*lockProc)(HostHandle handle, uint8_t moveHigh);
    void (*unlockProc)(HostHandle handle);
};

}  // namespace kvhost
