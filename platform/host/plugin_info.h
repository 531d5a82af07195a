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
    const char* eventID;           // the scope of its terminology: its action event
    uint32_t supportedModes;       // bit n set: image mode n supported
    int32_t maxWidth;
    int32_t maxHeight;
};

constexpr const char* kPluginInfoName = "kvPluginInfo";

}  // namespace kvhost
