// Four-character codes, result words and the small enumerations that the host
// and its plug-ins agree on.
#pragma once
#include <cstdint>

namespace kvhost {

// A four-character code is a 32-bit integer whose highest byte is the first
// character; on x86 it sits in memory little-endian, so its bytes read reversed.
constexpr uint32_t fourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

// 32-bit host status of suites and entries.
using HostStatus = int32_t;
constexpr HostStatus kStatusOK = 0;
constexpr HostStatus kSPBadParameterError = HostStatus(fourCC("Parm"));
constexpr HostStatus kSPSuiteNotFoundError = HostStatus(fourCC("S!Fd"));
constexpr HostStatus kHostKeyNotFoundError = HostStatus(fourCC("NoKy"));
constexpr HostStatus kHostWrongTypeError = HostStatus(fourCC("Type"));
constexpr HostStatus kHostEventUnknownError = HostStatus(fourCC("NoEv"));
constexpr HostStatus kHostNoTargetError = HostStatus(fourCC("NoTg"));

// 16-bit result word of the filter entry.
constexpr int16_t noErr = 0;
constexpr int16_t memFullErr = -108;
constexpr int16_t userCanceledErr = -128;
constexpr int16_t errMissingParameter = -1715;
constexpr int16_t filterBadParameters = -30100;
constexpr int16_t filterBadMode = -30101;

// Filter selectors, in the order a run calls them.
enum FilterSelector : int16_t {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// Document image modes the filter sees.
enum ImageMode : int16_t {
    plugInModeBitmap = 0,
    plugInModeGrayScale = 1,
    plugInModeRGBColor = 3,
    plugInModeRGB48 = 11,
};

// How a played event may show its dialog.
enum DialogOption : int32_t {
    plugInDialogDontDisplay = 0,
    plugInDialogDisplay = 1,
    plugInDialogSilent = 2,
};

// Padding value that asks the host to fail a request outside the image.
constexpr int16_t plugInWantsErrorOnBoundsException = -3;

// 16.16 fixed-point 1.0, the input rate of an unscaled request.
constexpr int32_t kFixedOne = 0x10000;

// Value types inside descriptors.
constexpr uint32_t kTypeBoolean = fourCC("bool");
constexpr uint32_t kTypeInteger = fourCC("long");
constexpr uint32_t kTypeFloat = fourCC("doub");
constexpr uint32_t kTypeText = fourCC("TEXT");
constexpr uint32_t kTypeEnumerated = fourCC("enum");
constexpr uint32_t kTypeClass = fourCC("type");
constexpr uint32_t kTypeReference = fourCC("obj ");

}  // namespace kvhost
