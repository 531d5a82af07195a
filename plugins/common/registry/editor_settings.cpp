/*
 * Opens the settings key under the current user, which also loads its values, and answers one of
 * them as a bool.
 */
#include "plugins/common/registry/editor_settings.h"

#include "plugins/common/trace/plugin_trace.h"

bool OpenEditorSettings(CRegistry& registry) {
    // The query right is needed even for a write: without it LoadValues refuses and OpenKey
    // returns false.
    return registry.OpenKey(kEditorSettingsKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE);
}

bool ReadSettingsBool(const char* name, bool* exists, const char* missingText, const char* missingValue,
                      const char* openErrorText) {
    *exists = false;
    CRegistry registry(0);
    if (!OpenEditorSettings(registry)) {
        if (openErrorText) TraceText(openErrorText, "open error");
        return false;
    }
    // An unknown name gets a new entry that is not marked stored.
    CRegEntry& entry = registry.Entry(name);
    *exists = entry.IsStored();
    if (*exists) return entry.ToBool();
    TraceText(missingText, missingValue ? missingValue : name);
    return false;
}
