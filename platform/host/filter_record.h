// The record a filter plug-in receives with every selector, and the entry it
// exports. Pixel requests: the plug-in sets the rectangles and planes, then
// calls advanceState; status 0 means inData/outData address the request.
#pragma once
#include <cstdint>
#include "platform/host/basic_suite.h"
#include "platform/host/descriptor_reader.h"
#include "platform/host/host_handles.h"
#include "platform/host/host_platform.h"

namespace kvhost {

struct HostRect16 {
    int16_t top, left, bottom, right;
};

struct HostRect32 {
    int32_t top, left, bottom, right;
};

struct HostPoint32 {
    int32_t v, h;
};

// Present when the host can address documents beyond 16-bit coordinates.
struct BigDocumentData {
    int32_t PluginUsing32BitCoordinates;  // the plug-in sets 1 to use the 32-bit forms
    HostPoint32 imageSize32;
    HostRect32 filterRect32;
    HostRect32 inRect32;
    HostRect32 outRect32;
    HostRect32 maskRect32;
};

struct FilterRecord;
using AdvanceStateProc = int16_t (*)(FilterRecord* record);

struct FilterRecord {
    int32_t size;           // sizeof(FilterRecord) as the host built it
    HostHandle parameters;  // the plug-in's parameter block, kept between runs
    HandleProcs* handleProcs;
    int16_t imageMode;      // an ImageMode
    int16_t depth;          // bits per channel: 8 or 16
    HostPoint32 imageSize;  // whole document (16-bit hosts use the low words)
    HostRect16 filterRect;
    HostRect16 inRect;
    HostRect16 outRect;
    HostRect16 maskRect;
    int16_t inLoPlane, inHiPlane;
    int16_t outLoPlane, outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    void* maskData;
    int32_t maskRowBytes;
    AdvanceStateProc advanceState;
    int32_t maxSpace;
    int32_t bufferSpace;
    // Plane layout of the target layer: colour planes, then the transparency
    // plane when there is one, then the layer masks.
    int16_t inLayerPlanes;
    int16_t inTransparencyMask;
    int16_t inLayerMasks;
    int16_t inNonLayerPlanes;
    int16_t outLayerPlanes;
    int16_t outTransparencyMask;  // 0 when the transparency is locked
    int16_t outLayerMasks;
    int16_t outNonLayerPlanes;
    uint8_t supportsPadding;
    int16_t inputPadding;
    int16_t outputPadding;
    uint8_t samplingSupport;
    int32_t inputRate;  // 16.16 fixed point
    HostPlatform* platformData;
    DescriptorParameters* descriptorParameters;
    const BasicSuite* sSPBasic;
    BigDocumentData* bigDocumentData;
};

// Passed with the about selector in place of the filter record.
struct AboutRecord {
    int32_t size;
    HostPlatform* platformData;
    const BasicSuite* sSPBasic;
    void* plugInRef;
};

// Exported unmangled as "PluginMain". parameterBlock is a FilterRecord*, or an
// AboutRecord* for the about selector; dataSlot keeps one pointer-sized value
// between calls; result receives the 16-bit result word.
using PluginMainProc = void (*)(int16_t selector, void* parameterBlock, intptr_t* dataSlot, int16_t* result);
constexpr const char* kFilterEntryName = "PluginMain";

}  // namespace kvhost
