// Suites of the host's action system: descriptors (keyed values), references
// (what an event acts on), event control and notification, handles and
// host strings. Names and versions are those the host registers them under.
#pragma once
#include <cstdint>
#include "platform/host/host_codes.h"
#include "platform/host/host_handles.h"

namespace kvhost {

struct ActionDescriptorData;  // owned by the host
struct ActionReferenceData;
struct HostStringData;
using ActionDescriptor = ActionDescriptorData*;
using ActionReference = ActionReferenceData*;
using HostString = HostStringData*;

constexpr const char* kActionDescriptorSuiteName = "df135115-c769-11d0-8079-00c04fd7ec47";
constexpr const char* kActionListSuiteName = "df135116-c769-11d0-8079-00c04fd7ec47";
constexpr const char* kActionReferenceSuiteName = "df135117-c769-11d0-8079-00c04fd7ec47";
constexpr const char* kActionControlSuiteName = "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee";
constexpr const char* kHandleSuiteName = "Photoshop Handle Suite for Plug-ins";
constexpr const char* kStringSuiteName = "AS ZString Suite";

struct ActionDescriptorSuite {
    HostStatus (*Make)(ActionDescriptor* descriptor);
    HostStatus (*Free)(ActionDescriptor descriptor);
    HostStatus (*HasKey)(ActionDescriptor descriptor, uint32_t key, uint8_t* hasKey);
    HostStatus (*Erase)(ActionDescriptor descriptor, uint32_t key);
    HostStatus (*GetCount)(ActionDescriptor descriptor, uint32_t* count);
    HostStatus (*GetKey)(ActionDescriptor descriptor, uint32_t index, uint32_t* key);
    HostStatus (*GetType)(ActionDescriptor descriptor, uint32_t key, uint32_t* type);
    HostStatus (*PutInteger)(ActionDescriptor descriptor, uint32_t key, int32_t value);
    HostStatus (*GetInteger)(ActionDescriptor descriptor, uint32_t key, int32_t* value);
    HostStatus (*PutFloat)(ActionDescriptor descriptor, uint32_t key, double value);
    HostStatus (*GetFloat)(ActionDescriptor descriptor, uint32_t key, double* value);
    HostStatus (*PutBoolean)(ActionDescriptor descriptor, uint32_t key, uint8_t value);
    HostStatus (*GetBoolean)(ActionDescriptor descriptor, uint32_t key, uint8_t* value);
    HostStatus (*PutString)(ActionDescriptor descriptor, uint32_t key, const char* text);
    // Copies at most maxLength - 1 bytes and always ends the text.
    HostStatus (*GetString)(ActionDescriptor descriptor, uint32_t key, char* text, uint32_t maxLength);
    HostStatus (*PutEnumerated)(ActionDescriptor descriptor, uint32_t key, uint32_t type, uint32_t value);
    HostStatus (*GetEnumerated)(ActionDescriptor descriptor, uint32_t key, uint32_t* type, uint32_t* value);
    HostStatus (*PutClass)(ActionDescriptor descriptor, uint32_t key, uint32_t classID);
    HostStatus (*GetClass)(ActionDescriptor descriptor, uint32_t key, uint32_t* classID);
    // The descriptor keeps its own copy of the reference.
    HostStatus (*PutReference)(ActionDescriptor descriptor, uint32_t key, ActionReference reference);
    HostStatus (*GetReference)(ActionDescriptor descriptor, uint32_t key, ActionReference* reference);
    // A new host handle holding the descriptor; the caller disposes of it.
    HostStatus (*AsHandle)(ActionDescriptor descriptor, HostHandle* handle);
    HostStatus (*HandleToDescriptor)(HostHandle handle, ActionDescriptor* descriptor);
};

struct ActionReferenceSuite {
    HostStatus (*Make)(ActionReference* reference);
    HostStatus (*Free)(ActionReference reference);
    HostStatus (*PutName)(ActionReference reference, uint32_t desiredClass, const char* name);
    HostStatus (*PutIndex)(ActionReference reference, uint32_t desiredClass, uint32_t index);
    HostStatus (*PutIdentifier)(ActionReference reference, uint32_t desiredClass, uint32_t identifier);
    HostStatus (*PutEnumerated)(ActionReference reference, uint32_t desiredClass, uint32_t type, uint32_t value);
    HostStatus (*PutClass)(ActionReference reference, uint32_t desiredClass);
};

// Called after every run of a listened event, with the run's descriptor.
using NotifierProc = void (*)(uint32_t event, ActionDescriptor descriptor, int32_t dialogOptions, void* data);
// Run at once by SuspendHistory; what it plays becomes one history state.
using SuspendHistoryProc = HostStatus (*)(void* data);

struct ActionControlSuite {
    // Runs an event nested and synchronously; result may be null.
    HostStatus (*Play)(ActionDescriptor* result, uint32_t event, ActionDescriptor descriptor, int32_t dialogOptions);
    HostStatus (*Get)(ActionDescriptor* result, ActionReference reference);
    HostStatus (*StringIDToTypeID)(const char* stringID, uint32_t* typeID);
    HostStatus (*AddNotify)(void* plugInRef, uint32_t event, NotifierProc proc, void* data);
    HostStatus (*RemoveNotify)(void* plugInRef, uint32_t event);
    HostStatus (*SuspendHistory)(ActionReference document, SuspendHistoryProc proc, void* data, HostString historyName);
};

struct HandleSuite {
    HostHandle (*New)(int32_t size);
    void (*Dispose)(HostHandle handle);
    int32_t (*GetSize)(HostHandle handle);
    HostStatus (*SetSize)(HostHandle handle, int32_t newSize);
    void (*SetLock)(HostHandle handle, uint8_t lock, char** address, uint8_t* oldLock);
};

struct StringSuite {
    HostStatus (*MakeFromCString)(const char* text, uint32_t length, HostString* string);
    HostStatus (*AddRef)(HostString string);
    HostStatus (*Release)(HostString string);
    uint32_t (*LengthAsCString)(HostString string);
    // Copies at most bufferSize - 1 bytes and always ends the text.
    HostStatus (*AsCString)(HostString string, char* buffer, uint32_t bufferSize);
};

}  // namespace kvhost
