// Message boxes and the modal wait of the plug-ins. They go to the host's
// hooks when it offers them (a scripted host answers them itself) and to the
// console otherwise.
#pragma once
#include <cstdint>

#include "platform/host/host_platform.h"

namespace kvos {

// Shows text with its title; returns the host's answer (0 without a host).
int32_t showMessageBox(const kvhost::HostPlatform* host, const char* text, const char* title, int32_t icon);

// Calls poll every periodMs until it returns non-zero or the user ends the
// wait (Enter or Esc, where the host offers them); no time-out.
kvhost::ModalWaitEnd runModalWait(const kvhost::HostPlatform* host, const char* caption,
                                  kvhost::ModalPollProc poll, void* context, int32_t periodMs);

}  // namespace kvos
