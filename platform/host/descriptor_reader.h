// The filter record's reader over a played descriptor, walked key by key.
#pragma once
#include <cstdint>
#include "platform/host/host_handles.h"

namespace kvhost {

struct DescriptorReaderState;  // owned by the host
using DescriptorReader = DescriptorReaderState*;

struct ReadDescriptorProcs {
    int16_t version;
    int16_t numProcs;
    // keyArray ends with 0; only those keys are walked (all keys when null).
    DescriptorReader (*openReadDescriptorProc)(HostHandle descriptor, const uint32_t* keyArray);
    int16_t (*closeReadDescriptorProc)(DescriptorReader reader);
    // Moves to the next key; false when the walk is over.
    uint8_t (*getKeyProc)(DescriptorReader reader, uint32_t* key, uint32_t* type, int32_t* flags);
    int16_t (*getIntegerProc)(DescriptorReader reader, int32_t* value);
    int16_t (*getFloatProc)(DescriptorReader reader, double* value);
    int16_t (*getBooleanProc)(DescriptorReader reader, uint8_t* value);
};

struct DescriptorParameters {
    int16_t version;
    int16_t playInfo;  // a DialogOption
    int16_t recordInfo;
    HostHandle descriptor;  // played descriptor in, returned descriptor out; may be null
    ReadDescriptorProcs* readDescriptorProcs;
};

}  // namespace kvhost
