// The stand-in host's movable memory blocks, shared by the filter record's
// handle procedures, the handle suite and descriptors turned into handles.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host/action_suites.h"
#include "platform/host/host_handles.h"

struct kvhost::HostHandleBlock {
    std::vector<char> bytes;
    int lockCount = 0;
};

namespace hostsim {

kvhost::HostHandle newHandle(int32_t size);
void disposeHandle(kvhost::HostHandle handle);
// Handles made and not yet disposed of, for leak checks.
int liveHandleCount();

kvhost::HandleProcs* handleProcs();
const kvhost::HandleSuite* handleSuite();

}  // namespace hostsim
