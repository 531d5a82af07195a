/*
 * Finds the editor through the App Paths entry of this build's program name, and falls back to the
 * plug-in's own folder when that key cannot be opened.
 */
#include "plugins/filter/editor_location.h"

#include "platform/os/user_folders.h"
#include "plugins/common/registry/registry.h"

namespace {

#if defined(__x86_64__)
constexpr const char* kEditorProgram = "kvvarnel4_x64";
#else
constexpr const char* kEditorProgram = "kvvarnel4";
#endif
constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

}  // namespace

EditorLocation FindEditor() {
    EditorLocation location;
    CRegistry registry(0);
    const std::string key = std::string(kAppPathsKey) + kEditorProgram;
    if (registry.OpenKey(key.c_str(), HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE)) {
        CRegEntry& path = registry.Entry("Path");
        location.folder = path.Type() == REG_SZ ? path.ToText() : "";
    } else {
        location.folder = kvos::moduleFolder().value_or(".");
    }
    // The separator is added here: a folder of /opt/kv gives /opt/kv/kvvarnel4_x64 on x86-64.
    location.program = location.folder + "/" + kEditorProgram;
    return location;
}
