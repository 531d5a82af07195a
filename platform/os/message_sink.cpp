/*
 * Routes message boxes, web addresses and modal waits to the host's hooks, or to stderr when the
 * hook is not offered. The entry points ask hostOffers about their own hook, so one host may serve
 * some calls and leave others to the fallback.
 */
#include "platform/os/message_sink.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <thread>

namespace kvos {
namespace {

// A host built against an older, shorter record lacks the later hooks.
template <typename Field>
bool hostOffers(const kvhost::HostPlatform* host, Field kvhost::HostPlatform::*field, size_t offset) {
    // The size test has to precede the read of the field, which may lie past the end of a shorter
    // record. With 64-bit pointers messageBox starts at offset 24, so the record must be at least
    // 32 bytes long.
    return host && host->size >= int32_t(offset + sizeof(Field)) && host->*field != nullptr;
}

}  // namespace

int32_t showMessageBox(const kvhost::HostPlatform* host, const char* text, const char* title, int32_t icon) {
    if (hostOffers(host, &kvhost::HostPlatform::messageBox, offsetof(kvhost::HostPlatform, messageBox)))
        return host->messageBox(host->hostData, text ? text : "", title ? title : "", icon);
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return 0;
}

int32_t showMessageBoxWithAddress(const kvhost::HostPlatform* host, const char* text, const char* title, int32_t icon,
                                  const char* address) {
    if (hostOffers(host, &kvhost::HostPlatform::messageBoxWithAddress,
                   offsetof(kvhost::HostPlatform, messageBoxWithAddress)))
        return host->messageBoxWithAddress(host->hostData, text ? text : "", title ? title : "", icon,
                                           address ? address : "");
    // The plain box makes its own check, so the fallback goes from address box to plain box to
    // stderr.
    return showMessageBox(host, text, title, icon);
}

void openWebAddress(const kvhost::HostPlatform* host, const char* address) {
    if (hostOffers(host, &kvhost::HostPlatform::openWebAddress, offsetof(kvhost::HostPlatform, openWebAddress))) {
        host->openWebAddress(host->hostData, address ? address : "");
        return;
    }
    std::fprintf(stderr, "%s\n", address ? address : "");
}

kvhost::ModalWaitEnd runModalWait(const kvhost::HostPlatform* host, const kvhost::ModalWaitFace& face,
                                  kvhost::ModalPollProc poll, void* context, int32_t periodMs) {
    if (hostOffers(host, &kvhost::HostPlatform::modalWait, offsetof(kvhost::HostPlatform, modalWait))) {
        const int32_t end = host->modalWait(host->hostData, &face, poll, context, periodMs);
        // Values other than Enter and Esc count as a finished poll.
        return end == kvhost::kWaitEnter || end == kvhost::kWaitEscape ? kvhost::ModalWaitEnd(end)
                                                                       : kvhost::kWaitPollDone;
    }
    for (const char* line : face.lines)
        if (line) std::fprintf(stderr, "%s: %s\n", face.caption ? face.caption : "", line);
    // A period of zero or less becomes 1 ms, so the loop cannot spin without sleeping. The first
    // poll comes before the first sleep.
    const auto period = std::chrono::milliseconds(periodMs > 0 ? periodMs : 1);
    while (poll(context) == 0) std::this_thread::sleep_for(period);
    return kvhost::kWaitPollDone;
}

}  // namespace kvos
