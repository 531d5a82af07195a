// The filter's side of the handshake with the automation plug-in: whether it
// listens, whether this run only waits for it, and the 'AtWg' descriptor a
// waiting run returns.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/host/filter_record.h"

struct AutoHandleState {
    int32_t hasAutoPlugin = 0;  // AutoState
    int32_t executing = 0;      // AutoState: kkvYes this start does the work
};
extern AutoHandleState gAutoHandleState;

bool HasAutomationPlugin();
bool WaitForAutoLayer(kvhost::FilterRecord* record, int16_t selector);
void WriteAutomationParam(kvhost::FilterRecord* record);

// The registry values under the editor's settings key.
bool GetBoolProperty(const char* name, bool* exists);
void GetStringProperty(const char* name, char* text, size_t size, bool* exists);
void DeleteProperty(const char* name);
