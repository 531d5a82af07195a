// What a host reads from a plug-in's resources before it loads it for a run:
// its menu name and category, its event identifier, the modes it supports and
// the largest image it takes. Exported as a data symbol.
#pragma once
#include <cstdint>

namespace kvhost {

struct PluginInfo {
    int32_t size;
    const char* menuName;
    const char* category;
    const char* eventID;      // the scope of its terminology: its action event
    uint32_t supportedModes;  // bit n set: image mode n supported
    int32_t maxWidth;
    int32_t maxHeight;
};

constexpr const char* kPluginInfoName = "kvPluginInfo";

// What a host reads from an automation plug-in's resources: its hidden name
// and category, its identifier (the scope of its terminology) with its
// terminology class and event, and whether the host keeps it loaded from
// start-up on. Exported as a data symbol.
struct AutomationPluginInfo {
    int32_t size;
    const char* name;
    const char* category;
    const char* pluginID;
    uint32_t terminologyClass;
    uint32_t terminologyEvent;
    int32_t persistent;  // 1: loaded at start-up and kept loaded
};

constexpr const char* kAutomationPluginInfoName = "kvAutomationPluginInfo";

}  // namespace kvhost
