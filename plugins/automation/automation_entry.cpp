// The automation plug-in's entry: start-up checks the host's suites,
// registers the notifier for the filter's event and records in the settings
// that it listens.
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/host/basic_suite.h"
#include "platform/host/host_codes.h"
#include "platform/host/plugin_info.h"
#include "plugins/automation/automation_globals.h"
#include "plugins/common/suites/basic_suite_ref.h"
#include "plugins/common/trace/host_error_text.h"
#include "plugins/common/trace/plugin_trace.h"

// Shared by the entry and the notifier. Its address is handed to the host with AddNotify, but
// VarnelEventHandler leaves its data argument unused and works on this global directly.
VarnelAutomateData gVarnelData;
// Taken afresh from the message at each AutoPluginMain call. AddNotify and RemoveNotify both pass
// it, so it has to be set before Startup runs.
void* gPluginRef = nullptr;

namespace {

// The && chain stops at the first suite that cannot be had, and an exception counts as a missing
// suite. The holders are locals: later code makes its own rather than reusing these.
bool IsHostValid() {
    try {
        StringSuiteHolder strings;
        ControlSuiteHolder control;
        ReferenceSuiteHolder references;
        HandleSuiteHolder handles;
        DescriptorSuiteHolder descriptors;
        return strings.Get() && control.Get() && references.Get() && handles.Get() && descriptors.Get();
    } catch (...) {
        TraceText("KAutoVarnel IsHostValid ", "Exception caught");
        return false;
    }
}

// Turns the string ID into the host's numeric event type and registers VarnelEventHandler for it.
// Inside the try a failing call leaves through checkStatus as a RaisedHostStatus and becomes the
// return value; other exceptions become kSPBadParameterError.
kvhost::HostStatus addUniqueIDForListen(const char* id) {
    TraceText("KAutoVarnel addUniqueIDForListen", id);
    kvhost::HostStatus status = 0;
    PlainControlSuiteHolder control;
    try {
        uint32_t type = 0;
        checkStatus(control->StringIDToTypeID(id, &type),
                    "KAutoVarnel addUniqueIDForListen pSActionControl->StringIDToTypeID error");
        TraceInt("KAutoVarnel addUniqueIDForListen adding notify for event ", int(type));
        checkStatus(control->AddNotify(gPluginRef, type, VarnelEventHandler, &gVarnelData),
                    "KAutoVarnel addUniqueIDForListen pSActionControl->AddNotify error");
        if (gVarnelData.listenedID != 0) std::fputs("Need to code for more than one listenedID\n", stderr);
        // Stored only after AddNotify has succeeded, so that 0 keeps meaning "nothing registered",
        // which is what Shutdown tests.
        gVarnelData.listenedID = type;
    } catch (RaisedHostStatus raised) {
        TraceInt("KAutoVarnel addUniqueIDForListen caught ", int(raised));
        status = kvhost::HostStatus(raised);
    } catch (...) {
        TraceText("KAutoVarnel addUniqueIDForListen caught ", "...");
        status = kvhost::kSPBadParameterError;
    }
    TraceText("KAutoVarnel addUniqueIDForListen ", "End");
    return status;
}

// The settings are written only once the notifier is in place. If registration fails, none of the
// three is touched and values from an earlier start stay as they were.
kvhost::HostStatus RegisterWithPrefs() {
    TraceText("KAutoVarnel RegisterWithPrefs", "Start");
    const kvhost::HostStatus status = addUniqueIDForListen(FilterPluginID);
    if (status == 0) {
        // The host's process id lets the filter tell this start's values from
        // ones a crashed host left behind.
        SetStringProperty("AUTO_PLUGIN_HOST_PID", std::to_string(getpid()).c_str());
        SetBoolProperty("AUTO_PLUGIN_EXISTS", true);
        SetStringProperty("AUTO_PLUGIN_LISTENING_ID", FilterPluginID);
    }
    TraceText("KAutoVarnel RegisterWithPrefs", "End");
    return status;
}

kvhost::HostStatus Startup() {
    TraceNewSession("KAutoVarnel Startup");
    // The suites are checked before anything is registered or recorded, so a host that lacks one
    // gets kSPSuiteNotFoundError and no side effects from here.
    return IsHostValid() ? RegisterWithPrefs() : kvhost::kSPSuiteNotFoundError;
}

// The end of listening: the notifier registered at start-up is removed.
// The entry does not dispatch the shutdown selector here: the host drops a
// persistent plug-in's notifiers itself when it quits.
kvhost::HostStatus Shutdown() {
    TraceText("KAutoVarnel Shutdown", "Begin");
    kvhost::HostStatus status = 0;
    try {
        // With no notifier registered this does nothing and returns 0, so a second call after a
        // completed one is harmless.
        if (gVarnelData.listenedID != 0) {
            PlainControlSuiteHolder control;
            status = control->RemoveNotify(gPluginRef, gVarnelData.listenedID);
            // Cleared even when RemoveNotify returned an error, so the removal is not tried again.
            // An exception skips this line and leaves the ID set.
            gVarnelData.listenedID = 0;
        }
    } catch (RaisedHostStatus raised) {
        status = kvhost::HostStatus(raised);
    } catch (...) {
        status = kvhost::kSPBadParameterError;
    }
    TraceText("KAutoVarnel Shutdown end error - ", FormatHostError(status));
    return status;
}

bool sameText(const char* a, const char* b) {
    // The host's own comparison is preferred. Without it, as when AutoPluginMain got a null
    // message, strcmp decides and a null on either side counts as different.
    if (sSPBasic && sSPBasic->IsEqual) return sSPBasic->IsEqual(a, b) != 0;
    return a && b && std::strcmp(a, b) == 0;
}

}  // namespace

// Read by the host before it loads the plug-in: hidden, no menu item, kept
// loaded from start-up on.
extern "C" __attribute__((visibility("default")))
const kvhost::AutomationPluginInfo kvAutomationPluginInfo{int32_t(sizeof(kvhost::AutomationPluginInfo)),
                                                          "Hidden",
                                                          "**Hidden**",
                                                          AutomationPluginID,
                                                          kvhost::fourCC("MvVA"),
                                                          kvhost::fourCC("MvVA"),
                                                          1};

// Reached by the tests alone (and by a host that chose to call it).
extern "C" __attribute__((visibility("default"))) kvhost::HostStatus KVAutomationShutdown() { return Shutdown(); }

extern "C" __attribute__((visibility("default"))) kvhost::HostStatus AutoPluginMain(const char* caller,
                                                                                    const char* selector,
                                                                                    void* message) {
    kvhost::HostStatus result = 0;
    // The error lives in a global and outlasts a call; without the reset, one recorded by an
    // earlier notification would be returned as this call's result.
    gVarnelData.ResetError();
    TraceText("KAutoVarnel AutoPluginMain Begin selector - ", selector ? selector : "");
    try {
        auto* data = static_cast<kvhost::PluginMessage*>(message);
        // Must come before the comparisons below, because sameText reads sSPBasic. A null message
        // clears both pointers instead of leaving those of the previous call.
        sSPBasic = data ? data->basic : nullptr;
        gPluginRef = data ? data->self : nullptr;
        // An unknown caller or selector is no error: nothing runs and the result stays 0.
        if (caller && selector && sameText(caller, kvhost::kCallerInterface)) {
            if (sameText(selector, kvhost::kSelectorAbout)) TraceText("KAutoVarnel AutoPluginMain", "DoAbout");
            else if (sameText(selector, kvhost::kSelectorStartup)) result = Startup();
        }
    } catch (...) {
        TraceText("KAutoVarnel AutoPluginMain", "catch (...)");
        // Order of preference for the status: a result already set, then the error recorded in
        // gVarnelData, then the general kSPBadParameterError. The host never sees the exception
        // itself.
        if (result == 0) result = gVarnelData.GetError() != 0 ? gVarnelData.GetError() : kvhost::kSPBadParameterError;
    }
    if (result == 0 && gVarnelData.GetError() != 0) result = gVarnelData.GetError();
    TraceText("KAutoVarnel AutoPluginMain end selector - ", selector ? selector : "");
    return result;
}
