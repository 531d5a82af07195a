// The host's suite registry: every other suite is acquired from it by name and
// version, and answers kSPSuiteNotFoundError for a name or version it lacks.
#pragma once
#include <cstdint>
#include "platform/host/host_codes.h"

namespace kvhost {

struct BasicSuite {
    HostStatus (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    HostStatus (*ReleaseSuite)(const char* name, int32_t version);
    uint8_t (*IsEqual)(const char* token1, const char* token2);
};

// Message of every automation entry call.
struct PluginMessage {
    const BasicSuite* basic;
    void* self;  // the plug-in's reference, for notifier registration
};

// Exported unmangled as "AutoPluginMain".
using AutoPluginMainProc = HostStatus (*)(const char* caller, const char* selector, void* message);
constexpr const char* kAutomationEntryName = "AutoPluginMain";
constexpr const char* kCallerInterface = "SP Interface";
constexpr const char* kSelectorAbout = "About";
constexpr const char* kSelectorStartup = "Startup";
constexpr const char* kSelectorShutdown = "Shutdown";

}  // namespace kvhost
