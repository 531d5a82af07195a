/*
 * Raises host failures as exceptions and reads or writes single values of the editor's settings
 * key. Each property call builds its own registry object, so a read sees what the store holds at
 * that moment and a write goes through the entry's setter at once. A key that does not open is
 * traced and nothing more: the setters return no result.
 */
#include "plugins/automation/automation_globals.h"
#include "plugins/common/registry/editor_settings.h"
#include "plugins/common/trace/host_error_text.h"
#include "plugins/common/trace/plugin_trace.h"

void checkStatus(kvhost::HostStatus status, const char* text) {
    if (status == 0) return;
    TraceText(text, FormatHostError(status));
    throw RaisedHostStatus(status);
}

void SetStringProperty(const char* name, const char* text) {
    TraceText("KAutoVarnel SetStringProperty Begin property -  ", name);
    // CREG_CREATE is passed on to the open as its create argument; the read path passes 0 instead.
    CRegistry registry(CREG_CREATE);
    if (OpenEditorSettings(registry)) registry.Entry(name).SetString(text);
    else TraceText("KAutoVarnel SetStringProperty ", "open error");
    TraceText("KAutoVarnel SetStringProperty ", "end");
}

void SetBoolProperty(const char* name, bool value) {
    TraceText("KAutoVarnel SetBoolProperty Begin property -  ", name);
    CRegistry registry(CREG_CREATE);
    if (OpenEditorSettings(registry)) registry.Entry(name).SetBool(value);
    else TraceText("KAutoVarnel SetBoolProperty ", "open error");
    TraceText("KAutoVarnel SetBoolProperty ", "end");
}

bool GetBoolProperty(const char* name, bool* exists) {
    TraceText("KAutoVarnel GetBoolProperty Begin property -  ", name);
    const bool result = ReadSettingsBool(name, exists, "KAutoVarnel GetBoolProperty ", "property does not exists",
                                         "KAutoVarnel GetBoolProperty ");
    TraceInt("KAutoVarnel GetBoolProperty end result -  ", result);
    return result;
}
