// What the host hands a plug-in for its user-facing moments: the window that
// owns its dialogs, a message box and the modal wait. A scripted host answers
// them itself; a plug-in without them falls back to the console.
#pragma once
#include <cstdint>

namespace kvhost {

enum MessageIcon : int32_t { kMessageInfo = 0, kMessageWarning = 1, kMessageError = 2 };

// Ends of a modal wait: the poll said done, or the user pressed Enter or Esc.
enum ModalWaitEnd : int32_t { kWaitPollDone = 0, kWaitEnter = 1, kWaitEscape = 2 };

// Called every periodMs while the wait is up; non-zero ends it.
using ModalPollProc = int32_t (*)(void* context);

struct HostPlatform {
    int32_t size;              // sizeof(HostPlatform) as the host built it
    void* window;              // the host's main window, owner of every dialog
    void* hostData;            // passed back to the hooks
    int32_t (*messageBox)(void* hostData, const char* text, const char* title, int32_t icon);
    int32_t (*modalWait)(void* hostData, const char* caption, ModalPollProc poll, void* context,
                         int32_t periodMs);
};

}  // namespace kvhost
