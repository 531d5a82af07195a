// What the host hands a plug-in for its user-facing moments: the window that
// owns its dialogs, a message box and the modal wait. A scripted host answers
// them itself; a plug-in without them falls back to the console.
#pragma once
#include <cstdint>

namespace kvhost {

enum MessageIcon : int32_t { kMessageInfo = 0, kMessageWarning = 1, kMessageError = 2 };

// Ends of a modal wait: the poll said done, or the user pressed Enter or Esc.
enum ModalWaitEnd : int32_t { kWaitPollDone = 0, kWaitEnter = 1, kWaitEscape = 2 };

// Answers of a message box: OK, Cancel, or its web-address button.
enum MessageAnswer : int32_t { kAnswerOk = 1, kAnswerCancel = 2, kAnswerWebAddress = 4 };

// Called every periodMs while the wait is up; non-zero ends it.
using ModalPollProc = int32_t (*)(void* context);

// What the modal wait shows: its caption, two lines of text and a picture
// (B, G, R bytes, rows top to bottom, packed); the picture may be null.
struct ModalWaitFace {
    const char* caption;
    const char* lines[2];
    const uint8_t* picture;
    int32_t pictureWidth;
    int32_t pictureHeight;
};

struct HostPlatform {
    int32_t size;    // sizeof(HostPlatform) as the host built it
    void* window;    // the host's main window, owner of every dialog
    void* hostData;  // passed back to the hooks
    int32_t (*messageBox)(void* hostData, const char* text, const char* title, int32_t icon);
    int32_t (*modalWait)(void* hostData, const ModalWaitFace* face, ModalPollProc poll, void* context,
                         int32_t periodMs);
    // Later hosts (a shorter record lacks them): a message box with one more
    // button whose caption is a web address, answering a MessageAnswer; and
    // opening a web address in the user's browser.
    int32_t (*messageBoxWithAddress)(void* hostData, const char* text, const char* title, int32_t icon,
                                     const char* address);
    int32_t (*openWebAddress)(void* hostData, const char* address);
};

}  // namespace kvhost
