// Message boxes and the modal wait of the plug-ins. They go to the host's
// hooks when it offers them (a scripted host answers them itself) and to the
// console otherwise.
#pragma once
#include <cstdint>

#include "platform/host/host_platform.h"

namespace kvos {

// Shows text with its title; returns the host's answer (0 without a host).
int32_t showMessageBox(const kvhost::HostPlatform* host, const char* text, const char* title, int32_t icon);

// The same with a button whose caption is a web address; without a host
// that offers such a box, a plain one (no address button).
int32_t showMessageBoxWithAddress(const kvhost::HostPlatform* host, const char* text, const char* title, int32_t icon,
                                  const char* address);
// Opens the address in the user's browser through the host; without one,
// the address goes to the console.
void openWebAddress(const kvhost::HostPlatform* host, const char* address);

// Shows the face and calls poll every periodMs until it returns non-zero or
// the user ends the wait (Enter or Esc, where the host offers them); no
// time-out.
kvhost::ModalWaitEnd runModalWait(const kvhost::HostPlatform* host, const kvhost::ModalWaitFace& face,
                                  kvhost::ModalPollProc poll, void* context, int32_t periodMs);

}  // namespace kvos
