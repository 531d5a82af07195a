// The automation plug-in's one global object, its suites and its settings.
#pragma once
#include <cstdint>

#include "platform/host/action_suites.h"
#include "plugins/common/suites/suite_holder.h"

class VarnelAutomateData {
public:
    int32_t GetError() const { return error; }
    void ResetError() { error = 0; }
    void SetError(int32_t status) {
        if (status != 0) error = status;
    }
    int32_t error = 0;
    uint32_t listenedID = 0;
    bool replaying = false;  // a replay is under way: its own notification is not a new request
};

extern VarnelAutomateData gVarnelData;
extern void* gPluginRef;

constexpr const char* FilterPluginID = "d1445b02-3c40-11d4-97dc-24b0d0202940";
constexpr const char* AutomationPluginID = "921D74C0-B67C-4426-A9A3-713808776552";
constexpr const char* kHistoryName = "Morvane Varnel 4";

// The suites with the versions the host must offer.
struct DescriptorSuiteHolder : SuiteHolder<kvhost::ActionDescriptorSuite> {
    DescriptorSuiteHolder() : SuiteHolder(kvhost::kActionDescriptorSuiteName, 3, 2) {}
};
struct ControlSuiteHolder : SuiteHolder<kvhost::ActionControlSuite> {
    ControlSuiteHolder() : SuiteHolder(kvhost::kActionControlSuiteName, 2, 2) {}
};
struct PlainControlSuiteHolder : SuiteHolder<kvhost::ActionControlSuite> {
    PlainControlSuiteHolder() : SuiteHolder(kvhost::kActionControlSuiteName, 2) {}
};
struct ReferenceSuiteHolder : SuiteHolder<kvhost::ActionReferenceSuite> {
    ReferenceSuiteHolder() : SuiteHolder(kvhost::kActionReferenceSuiteName, 3, 3) {}
};
struct HandleSuiteHolder : SuiteHolder<kvhost::HandleSuite> {
    HandleSuiteHolder() : SuiteHolder(kvhost::kHandleSuiteName, 2, 2) {}
};
struct StringSuiteHolder : SuiteHolder<kvhost::StringSuite> {
    StringSuiteHolder() : SuiteHolder(kvhost::kStringSuiteName, 1, 1) {}
};

// Raises a non-zero host status after tracing it with text.
void checkStatus(kvhost::HostStatus status, const char* text);

void SetStringProperty(const char* name, const char* text);
void SetBoolProperty(const char* name, bool value);
bool GetBoolProperty(const char* name, bool* exists);

void VarnelEventHandler(uint32_t event, kvhost::ActionDescriptor descriptor, int32_t options, void* data);
