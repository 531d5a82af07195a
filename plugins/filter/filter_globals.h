// Globals of the loaded filter plug-in: the current call's record, data slot
// and result word (set on every entry call) and the locked handle blocks.
#pragma once
#include <cstdint>

#include "platform/host/filter_record.h"

// Kept by the host in the record's parameters handle.
struct FilterParameters {
    int32_t initialised;  // 1 after initialisation
    uint8_t reserved[4];
    double value;  // 2.0 after initialisation
};
static_assert(sizeof(FilterParameters) == 16);

// Tri-state of the automation handshake.
enum AutoState : int32_t { kkvUnknown = 0, kkvNo = 1, kkvYes = 2 };

// Kept by the host in the data slot for as long as it runs.
struct FilterPersistentData {
    int32_t showDialogDefault;
    int32_t autoPluginState;
};
static_assert(sizeof(FilterPersistentData) == 8);

extern kvhost::FilterRecord* gFilterRecord;
extern intptr_t* gDataSlot;
extern int16_t* gResult;
extern FilterParameters* gParameters;
extern FilterPersistentData* gPersistentData;

// The filter's action event, the scope of its terminology.
constexpr const char* FilterPluginID = "d1445b02-3c40-11d4-97dc-24b0d0202940";
