// The three segments of the exchange between the filter plug-in and the
// editor, and the parameter record that travels in the first of them.
#pragma once

#include "ipc/ckvipc.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr const char* kKvIpcParamSegment = "__morvaneVarnel_param";  // 1 KvIpcParams
inline constexpr const char* kKvIpcMaskSegment = "__morvaneVarnel_mask";    // height x maskBytesPerLine
inline constexpr const char* kKvIpcArgbSegment = "__morvaneVarnel_argb";    // height x argbBytesPerLine, B,G,R,A

// The status byte, written by the editor last of all with release ordering.
enum KvIpcStatus : unsigned char {
    KVIPC_STATUS_OK = 0,
    KVIPC_STATUS_CANCELLED = 1,
    KVIPC_STATUS_ERROR = 2,
    KVIPC_STATUS_RUNNING = 255,  // set by the plug-in before it starts the editor
};

inline constexpr std::size_t kKvIpcMessageBytes = 258;
inline constexpr std::size_t kKvIpcMessageMaxChars = 257;
inline constexpr std::size_t kKvIpcFilterParamsBytes = 16;
// filterParams runs 8 bytes past the 312-byte record into the first trailer
// bytes of the parameter file. Peers rely on that file layout, so it stays;
// only the remaining trailer bytes can be checked, and the 16 bytes are only
// ever reached through the segment (kvIpcStoreFilterParams / Load).
inline constexpr std::size_t kKvIpcFilterParamsSpill = 8;

// The one element of the parameter segment, little-endian, 312 bytes; bytes
// nobody writes stay 0 from the file's creation.
struct KvIpcParams {
    unsigned char showDialog;          // plug-in: played with the host's display-dialog option
    unsigned char status;              // KvIpcStatus; read and write with kvIpcReadStatus / kvIpcWriteStatus
    char message[kKvIpcMessageBytes];  // NUL-terminated error text with status 2
    std::int32_t width;
    std::int32_t height;
    std::int32_t argbBytesPerLine;  // width x 4
    unsigned char reserved272[8];
    std::int32_t maskBytesPerLine;  // width rounded up to a multiple of 4
    std::int32_t hasLayerMask;      // 1 layer mask, 0 transparency
    unsigned char reserved288[4];
    std::int32_t colorChanged;  // editor, with status 0: the picture holds changed colours
    unsigned char reserved296[8];
    // First half of the 16-byte filter parameter block; the second half lies
    // in the file right after the record (see kKvIpcFilterParamsSpill).
    unsigned char filterParams[kKvIpcFilterParamsBytes - kKvIpcFilterParamsSpill];
};

static_assert(sizeof(KvIpcParams) == 312);
static_assert(offsetof(KvIpcParams, showDialog) == 0);
static_assert(offsetof(KvIpcParams, status) == 1);
static_assert(offsetof(KvIpcParams, message) == 2);
static_assert(offsetof(KvIpcParams, width) == 260);
static_assert(offsetof(KvIpcParams, height) == 264);
static_assert(offsetof(KvIpcParams, argbBytesPerLine) == 268);
static_assert(offsetof(KvIpcParams, reserved272) == 272);
static_assert(offsetof(KvIpcParams, maskBytesPerLine) == 280);
static_assert(offsetof(KvIpcParams, hasLayerMask) == 284);
static_assert(offsetof(KvIpcParams, reserved288) == 288);
static_assert(offsetof(KvIpcParams, colorChanged) == 292);
static_assert(offsetof(KvIpcParams, reserved296) == 296);
static_assert(offsetof(KvIpcParams, filterParams) == 304);
static_assert(offsetof(KvIpcParams, filterParams) + kKvIpcFilterParamsBytes ==
              sizeof(KvIpcParams) + kKvIpcFilterParamsSpill);
static_assert(kKvIpcFilterParamsSpill < kKvIpcTrailerBytes);

using KvIpcParamSegment = CKVIPC<KvIpcParams>;
using KvIpcByteSegment = CKVIPC<unsigned char>;

std::int32_t kvIpcMaskBytesPerLine(std::int32_t width);
std::int32_t kvIpcArgbBytesPerLine(std::int32_t width);

// The plug-in's first writes: status running, empty message, colorChanged 0,
// the sizes and the two row lengths.
void kvIpcStartRecord(KvIpcParams& record, std::int32_t width, std::int32_t height, bool showDialog);

// The 16-byte filter parameter block at offset 304 of the parameter file.
void kvIpcStoreFilterParams(KvIpcParamSegment& segment, const void* block16);
void kvIpcLoadFilterParams(const KvIpcParamSegment& segment, void* block16);

// Acquire / release ordering: the status byte is the completion signal.
unsigned char kvIpcReadStatus(const KvIpcParams& record);
void kvIpcWriteStatus(KvIpcParams& record, KvIpcStatus status);
// Copies at most 257 characters, then the NUL.
void kvIpcWriteMessage(KvIpcParams& record, std::string_view text);
