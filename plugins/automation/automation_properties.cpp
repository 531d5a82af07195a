#include "plugins/automation/automation_globals.h"
#include "plugins/common/registry/registry.h"
#include "plugins/common/trace/host_error_text.h"
#include "plugins/common/trace/plugin_trace.h"

namespace {

constexpr const char* kSettingsKey = "Software\\MorvaneLabs\\morvanevarnel4";

bool openSettings(CRegistry& registry) {
    return registry.OpenKey(kSettingsKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE);
}

}  // namespace

void checkStatus(kvhost::HostStatus status, const char* text) {
    if (status == 0) return;
    TraceText(text, FormatHostError(status));
    throw RaisedHostStatus(status);
}

void SetStringProperty(const char* name, const char* text) {
    TraceText("KAutoVarnel SetStringProperty Begin property -  ", name);
    CRegistry registry(CREG_CREATE);
    if (openSettings(registry))
        registry.Entry(name).SetString(text);
    else
        TraceText("KAutoVarnel SetStringProperty ", "open error");
    TraceText("KAutoVarnel SetStringProperty ", "end");
}

void SetBoolProperty(const char* name, bool value) {
    TraceText("KAutoVarnel SetBoolProperty Begin property -  ", name);
    CRegistry registry(CREG_CREATE);
    if (openSettings(registry))
        registry.Entry(name).SetBool(value);
    else
        TraceText("KAutoVarnel SetBoolProperty ", "open error");
    TraceText("KAutoVarnel SetBoolProperty ", "end");
}

bool GetBoolProperty(const char* name, bool* exists) {
    TraceText("KAutoVarnel GetBoolProperty Begin property -  ", name);
    *exists = false;
    bool result = false;
    CRegistry registry(0);
    if (openSettings(registry)) {
        CRegEntry& entry = registry.Entry(name);
        *exists = entry.IsStored();
        if (*exists)
            result = entry.ToBool();
        else
            TraceText("KAutoVarnel GetBoolProperty ", "property does not exists");
    } else {
        TraceText("KAutoVarnel GetBoolProperty ", "open error");
    }
    TraceInt("KAutoVarnel GetBoolProperty end result -  ", result);
    return result;
}
