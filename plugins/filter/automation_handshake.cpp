/*
 * Decides at the filter's start whether this run does the work or only waits for the automation
 * plug-in, and marks the returned descriptor of a waiting run. WaitForAutoLayer asks
 * HasAutomationPlugin, which reads the registry values while the answer is unknown, deletes them
 * and keeps the result in gPersistentData and gAutoHandleState. WaitForAutoLayer then records its
 * decision in gAutoHandleState.executing. WriteAutomationParam acts on both fields of that state,
 * so it has to run after the start was judged.
 */
#include "plugins/filter/automation_handshake.h"
#include "plugins/filter/record_checks.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/host/action_suites.h"
#include "plugins/common/registry/editor_settings.h"
#include "plugins/common/suites/basic_suite_ref.h"
#include "plugins/common/suites/suite_holder.h"
#include "plugins/common/trace/host_error_text.h"
#include "plugins/common/trace/plugin_trace.h"
#include "plugins/filter/filter_globals.h"
#include "plugins/filter/filter_handles.h"
#include "plugins/filter/filter_rects.h"

AutoHandleState gAutoHandleState;

namespace {

constexpr const char* kExistsValue = "AUTO_PLUGIN_EXISTS";
constexpr const char* kListeningValue = "AUTO_PLUGIN_LISTENING_ID";
constexpr const char* kHostProcessValue = "AUTO_PLUGIN_HOST_PID";
constexpr uint32_t kKeyWaiting = kvhost::fourCC("AtWg");
constexpr uint32_t kKeyWait = kvhost::fourCC("AtWt");
constexpr int32_t kDescriptorSuiteVersion = 2;
constexpr int32_t kListSuiteVersion = 1;
constexpr size_t kListeningBufferBytes = 512;
// The identifier's 36 characters and its NUL.
constexpr size_t kIdentifierCompareBytes = 37;

using DescriptorSuiteHolder = SuiteHolder<kvhost::ActionDescriptorSuite>;

// Acquires and releases at once; false (traced) when the host lacks it.
bool probeSuite(const char* name, int32_t version, const char* failureText) {
    if (!sSPBasic) return false;
    const void* suite = nullptr;
    const kvhost::HostStatus status = sSPBasic->AcquireSuite(name, version, &suite);
    if (status != 0) {
        TraceInt(failureText, status);
        return false;
    }
    sSPBasic->ReleaseSuite(name, version);
    return true;
}

// Reads 'AtWt' of the played descriptor; true (wait) when it is absent.
bool readWaitFlag(kvhost::DescriptorParameters* parameters) {
    bool wait = true;
    kvhost::ReadDescriptorProcs* procs = parameters->readDescriptorProcs;
    // The zero ends the key list and must stay the last element.
    const uint32_t keys[] = {kKeyWait, 0};
    kvhost::DescriptorReader reader = procs->openReadDescriptorProc(parameters->descriptor, keys);
    if (!reader) return wait;
    uint32_t key = 0, type = 0;
    int32_t flags = 0;
    while (procs->getKeyProc(reader, &key, &type, &flags)) {
        if (key != kKeyWait) continue;
        uint8_t value = 1;
        const int16_t status = procs->getBooleanProc(reader, &value);
        // A value that cannot be read leaves the default of waiting. The loop is left with break,
        // not return, so that the reader is still closed below.
        if (status != 0) break;
        wait = value != 0;
        TraceInt("KA-WaitForAutoLayer() readProcs->getBooleanProc wait", wait);
    }
    procs->closeReadDescriptorProc(reader);
    return wait;
}

// Values that a host which crashed left behind name another process: its
// listener is gone, and a run that waited for it would never be taken over.
// Values without a process id come from a plug-in that does not write one.
bool writtenByThisHost() {
    char text[kListeningBufferBytes];
    bool exists = false;
    GetStringProperty(kHostProcessValue, text, sizeof text, &exists);
    if (!exists) return true;
    // Compared as decimal text: process 4711 matches "4711" but not "04711" or "4711 ".
    if (std::to_string(getpid()) == text) return true;
    TraceText("KA-HasAutomationPlugin() values left by another host process", text);
    return false;
}

}  // namespace

bool GetBoolProperty(const char* name, bool* exists) {
    TraceText("KA- GetBoolProperty Begin property -  ", name);
    const bool result = ReadSettingsBool(name, exists, "KA- GetBoolProperty does not exist ", nullptr, nullptr);
    TraceInt("KA- GetBoolProperty end result -  ", result);
    return result;
}

void GetStringProperty(const char* name, char* text, size_t size, bool* exists) {
    TraceText("KA- GetStringProperty Begin property -  ", name);
    *exists = false;
    // Set before the key is opened, so a caller gets an empty, ended text even when the settings
    // cannot be opened or the value is missing. With size 0 there is no room for the NUL and
    // nothing is written here.
    if (size) text[0] = '\0';
    CRegistry registry(0);
    if (OpenEditorSettings(registry)) {
        // Entry returns an entry for a missing name as well, so IsStored has to tell whether the
        // value exists.
        CRegEntry& entry = registry.Entry(name);
        if (entry.IsStored()) {
            *exists = true;
            entry.CopyText(text, size);
        } else {
            TraceText("KA- GetStringProperty does not exist ", name);
        }
    }
    TraceText("KA- GetStringProperty  ", "end");
}

void DeleteProperty(const char* name) {
    TraceText("KA- DeleteProperty Begin property -  ", name);
    CRegistry registry(CREG_CREATE);
    if (OpenEditorSettings(registry)) registry.Entry(name).DeleteValue();
    TraceText("KA- DeleteProperty end ", "end");
}

// A known answer in gAutoHandleState is returned at once. The early false results, for a missing
// suite or a failed LockHandles, are not stored there, so the next call tries again.
bool HasAutomationPlugin() {
    TraceText("KA-HasAutomationPlugin()", "begin");
    TraceInt("KA-HasAutomationPlugin() gAutoHandleState.hasAutoPlugin - ", gAutoHandleState.hasAutoPlugin);
    if (gAutoHandleState.hasAutoPlugin != kkvUnknown) return gAutoHandleState.hasAutoPlugin == kkvYes;
    if (!probeSuite(kvhost::kActionDescriptorSuiteName, kDescriptorSuiteVersion,
                    "KA-HasAutomationPlugin() sSPBasic->AcquireSuite(kPSActionDescriptorSuite error -") ||
        !probeSuite(kvhost::kActionListSuiteName, kListSuiteVersion,
                    "KA-HasAutomationPlugin() sSPBasic->AcquireSuite(kPSActionListSuite error -"))
        return false;
    // gPersistentData is used only after this call has left *gResult at 0.
    LockHandles();
    if (*gResult != 0) return false;
    if (gPersistentData->autoPluginState == kkvUnknown) {
        // Set to no before the registry is read: each path without a full match then ends as no,
        // and the registry is not read again while this state lasts.
        gPersistentData->autoPluginState = kkvNo;
        bool exists = false;
        const bool listening = GetBoolProperty(kExistsValue, &exists);
        if (exists) {
            if (listening) {
                char text[kListeningBufferBytes];
                bool idExists = false;
                GetStringProperty(kListeningValue, text, sizeof text, &idExists);
                if (idExists) {
                    // The NUL is part of the comparison, so a longer text that merely begins with
                    // the identifier does not match. The process id is looked up only after a
                    // match, and must be read before it is deleted below.
                    if (std::memcmp(text, FilterPluginID, kIdentifierCompareBytes) == 0 && writtenByThisHost())
                        gPersistentData->autoPluginState = kkvYes;
                    else
                        TraceText(
                            "Morvane Varnel 4 HasAutomationPlugin plugin ID "
                            "d1445b02-3c40-11d4-97dc-24b0d0202940 does not match ",
                            text);
                }
                DeleteProperty(kExistsValue);
            }
            // An announcement is used up by reading it. The identifier and the process id go
            // whether they matched or not; the exists value goes only when it was true.
            DeleteProperty(kListeningValue);
            DeleteProperty(kHostProcessValue);
        }
    }
    // Copied into the state that the top of this function tests, so later calls skip the suite
    // probes and the handles.
    gAutoHandleState.hasAutoPlugin =
        gPersistentData->autoPluginState != kkvUnknown ? gPersistentData->autoPluginState : int32_t(kkvNo);
    return gAutoHandleState.hasAutoPlugin == kkvYes;
}

bool WaitForAutoLayer(kvhost::FilterRecord* record, int16_t selector) {
    TraceText("KA-WaitForAutoLayer Begin ", "");
    bool wait = false;
    if (selector == kvhost::filterSelectorStart) {
        // Assumed until a reason to wait is found: the returns of false below leave it so, and
        // this start then does the work itself.
        gAutoHandleState.executing = kkvYes;
        if (!HasAutomationPlugin()) {
            TraceText("KA-WaitForAutoLayer()", "!HasAutomationPlugin(filterRecord)");
            return false;
        }
        wait = true;
        kvhost::DescriptorParameters* parameters = record->descriptorParameters;
        if (!parameters) return false;
        if (!CanReadDescriptors(parameters->readDescriptorProcs)) {
            TraceText("KA-WaitForAutoLayer()", "readProcs == NULL");
            return false;
        }
        // No descriptor is treated like one without 'AtWt': the plug-in listens but has given no
        // order to run, so this start waits.
        if (!parameters->descriptor) {
            TraceText("KA-WaitForAutoLayer()", "descParams->descriptor == NULL");
            gAutoHandleState.executing = kkvNo;
            return true;
        }
        wait = readWaitFlag(parameters);
        // The two are opposites: a played 'AtWt' of 0 gives wait false and executing kkvYes, while
        // 1 or an absent key gives wait true and executing kkvNo.
        gAutoHandleState.executing = wait ? kkvNo : kkvYes;
    } else if (selector == kvhost::filterSelectorContinue && gAutoHandleState.executing == kkvNo) {
        TraceText("KA-WaitForAutoLayer()",
                  "((kkvNo == gAutoHandleState.executing) && filterSelectorContinue == selector)");
        // The continue call after a waiting start has no pixels to process, so its rectangles are
        // emptied and it reports waiting again. Selectors other than these two return false and
        // leave the state alone.
        SetAllRectsEmpty();
        wait = true;
    }
    TraceInt("KA-WaitForAutoLayer() end wait ", wait);
    return wait;
}

void WriteAutomationParam(kvhost::FilterRecord* record) {
    TraceText("KA-WriteAutomationParam()", "begin Debugging");
    kvhost::DescriptorParameters* parameters = record->descriptorParameters;
    // WaitForAutoLayer sets executing to kkvNo when a start is to wait; a run that does the work
    // leaves here without touching the descriptor. A null descriptor is no reason to leave, since
    // Make supplies a new one below.
    if (gAutoHandleState.hasAutoPlugin != kkvYes || !parameters || gAutoHandleState.executing != kkvNo) {
        TraceText("KA-WriteAutomationParam() ", "did not write parameter");
        return;
    }
    TraceText("KA-WriteAutomationParam()",
              "((kkvYes == gAutoHandleState.hasAutoPlugin) && descParams && descParams->descriptor)");
    kvhost::ActionDescriptor descriptor = nullptr;
    DescriptorSuiteHolder descriptors(kvhost::kActionDescriptorSuiteName, kDescriptorSuiteVersion);
    // Throws the same unsigned type that the suite holder raises, so one handler takes both.
    // Catching matches the exact type: a plain int would land in the catch-all and lose its status
    // text.
    auto check = [](kvhost::HostStatus status, const char* call) {
        if (status == 0) return;
        TraceText(call, FormatHostError(status));
        throw RaisedHostStatus(status);
    };
    try {
        const kvhost::ActionDescriptorSuite* suite = descriptors.Get();
        if (parameters->descriptor) {
            check(suite->HandleToDescriptor(parameters->descriptor, &descriptor),
                  "KA-WriteAutomationParam() sPSPrevActionDescriptor->HandleToDescriptor error - ");
            // The descriptor now carries the content, so the old handle is given up. The field is
            // cleared at once, because a later step may throw and the host must not be left with a
            // disposed handle.
            record->handleProcs->disposeProc(parameters->descriptor);
            parameters->descriptor = nullptr;
        } else {
            check(suite->Make(&descriptor), "KA-WriteAutomationParam() sPSPrevActionDescriptor->Make error - ");
        }
        check(suite->PutBoolean(descriptor, kKeyWaiting, 1),
              "KA-WriteAutomationParam() sPSPrevActionDescriptor->PutBoolean error - ");
        TraceText("KA-WriteAutomationParam() - ", "waitingForAutomate set");
        // Stores a new handle in the host's record; the descriptor it was made from still has to
        // be freed separately.
        check(suite->AsHandle(descriptor, &parameters->descriptor),
              "KA-WriteAutomationParam() sPSPrevActionDescriptor->AsHandle error - ");
        TraceText("KA-WriteAutomationParam() ", "parameter write successful");
    } catch (RaisedHostStatus status) {
        TraceText("KA-WriteAutomationParam caught ", FormatHostError(int32_t(status)));
        // Without 'AtWg' the automation plug-in never takes over and the run did
        // nothing: the host must not take it for a finished filter run.
        *gResult = kvhost::filterBadParameters;
    } catch (...) {
        TraceText("KA-WriteAutomationParam caught ", "...");
        *gResult = kvhost::filterBadParameters;
    }
    // Reached after success and after either handler. The Held test keeps Get from acquiring the
    // suite again, which could throw outside the try block. Freeing comes before the holder's
    // destructor releases the suite it needs.
    if (descriptor && descriptors.Held()) descriptors.Get()->Free(descriptor);
}
