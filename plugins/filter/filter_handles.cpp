/*
 * Creates, fills, locks and unlocks two blocks kept by the host: one handle sits in the record,
 * the other in the data slot. LockHandles turns them into gParameters and gPersistentData, and the
 * Init functions write through those pointers, so it has to succeed first. Failures go into
 * *gResult, which callers must check, as nothing is returned.
 */
#include "plugins/filter/filter_handles.h"

#include "plugins/filter/filter_globals.h"

kvhost::FilterRecord* gFilterRecord = nullptr;
intptr_t* gDataSlot = nullptr;
int16_t* gResult = nullptr;
FilterParameters* gParameters = nullptr;
FilterPersistentData* gPersistentData = nullptr;

namespace {

kvhost::HostHandle dataHandle() { return gDataSlot ? reinterpret_cast<kvhost::HostHandle>(*gDataSlot) : nullptr; }

}  // namespace

void CreateParametersHandle() {
    gFilterRecord->parameters = gFilterRecord->handleProcs->newProc(int32_t(sizeof(FilterParameters)));
    if (!gFilterRecord->parameters) *gResult = kvhost::memFullErr;
}

void InitParameters() {
    gParameters->initialised = 1;
    gParameters->value = 2.0;
}

void CreateDataHandle() {
    kvhost::HostHandle handle = gFilterRecord->handleProcs->newProc(int32_t(sizeof(FilterPersistentData)));
    if (!handle) {
        *gResult = kvhost::memFullErr;
        return;
    }
    *gDataSlot = reinterpret_cast<intptr_t>(handle);
    auto* data = reinterpret_cast<FilterPersistentData*>(gFilterRecord->handleProcs->lockProc(handle, 1));
    // Set when the block is created and not in InitData, so initialising again over an existing
    // handle keeps the handshake state.
    if (data) data->autoPluginState = kkvUnknown;
    gFilterRecord->handleProcs->unlockProc(handle);
}

void InitData() { gPersistentData->showDialogDefault = 0; }

void LockHandles() {
    kvhost::HostHandle parameters = gFilterRecord->parameters;
    kvhost::HostHandle data = dataHandle();
    // Both handles are checked before either is locked, so a missing one leaves no new lock
    // behind.
    if (!parameters || !data) {
        *gResult = kvhost::filterBadParameters;
        return;
    }
    gParameters = reinterpret_cast<FilterParameters*>(gFilterRecord->handleProcs->lockProc(parameters, 1));
    gPersistentData = reinterpret_cast<FilterPersistentData*>(gFilterRecord->handleProcs->lockProc(data, 1));
    if (!gParameters || !gPersistentData) *gResult = kvhost::memFullErr;
}

// Also runs after a handler that failed to create a handle, so each one is tested on its own.
void UnlockHandles() {
    if (kvhost::HostHandle data = dataHandle()) gFilterRecord->handleProcs->unlockProc(data);
    if (gFilterRecord->parameters) gFilterRecord->handleProcs->unlockProc(gFilterRecord->parameters);
}
