/*
 * Fills and reads the parameter record shared by the plug-in and the editor. kvIpcStartRecord sets
 * up a run; results and message text must be stored before the final status, because its release
 * store, paired with the acquire load, publishes what was written earlier. The filter block
 * travels separately, by raw offset.
 */
#include "ipc/kv_ipc_params.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
constexpr std::size_t kFilterParamsOffset = offsetof(KvIpcParams, filterParams);
constexpr std::int32_t kArgbBytesPerPixel = 4;
constexpr std::int32_t kMaskRowAlignment = 4;

// The block is reached through the mapping's bytes, not through the record:
// its second half lies past the record's end, inside the file's trailer.
unsigned char* filterParamsIn(const KvIpcParamSegment& segment) {
    return reinterpret_cast<unsigned char*>(segment.getData()) + kFilterParamsOffset;
}
}  // namespace

std::int32_t kvIpcMaskBytesPerLine(std::int32_t width) {
    // Integer division drops the remainder, so adding 3 first rounds up: width 5 gives 8 / 4 * 4 =
    // 8, and width 8 stays 8.
    return (width + kMaskRowAlignment - 1) / kMaskRowAlignment * kMaskRowAlignment;
}

std::int32_t kvIpcArgbBytesPerLine(std::int32_t width) { return width * kArgbBytesPerPixel; }

void kvIpcStartRecord(KvIpcParams& record, std::int32_t width, std::int32_t height, bool showDialog) {
    record.showDialog = showDialog ? 1 : 0;
    record.message[0] = '\0';
    record.colorChanged = 0;
    record.width = width;
    record.height = height;
    record.maskBytesPerLine = kvIpcMaskBytesPerLine(width);
    record.argbBytesPerLine = kvIpcArgbBytesPerLine(width);
    // Stored last, so a reader that sees RUNNING also sees the fields above; hasLayerMask is not
    // set here.
    kvIpcWriteStatus(record, KVIPC_STATUS_RUNNING);
}

void kvIpcStoreFilterParams(KvIpcParamSegment& segment, const void* block16) {
    std::memcpy(filterParamsIn(segment), block16, kKvIpcFilterParamsBytes);
}

void kvIpcLoadFilterParams(const KvIpcParamSegment& segment, void* block16) {
    std::memcpy(block16, filterParamsIn(segment), kKvIpcFilterParamsBytes);
}

unsigned char kvIpcReadStatus(const KvIpcParams& record) {
    // atomic_ref needs a non-const object; the cast serves only a load.
    auto& status = const_cast<unsigned char&>(record.status);
    return std::atomic_ref<unsigned char>(status).load(std::memory_order_acquire);
}

void kvIpcWriteStatus(KvIpcParams& record, KvIpcStatus status) {
    std::atomic_ref<unsigned char>(record.status).store(status, std::memory_order_release);
}

void kvIpcWriteMessage(KvIpcParams& record, std::string_view text) {
    // The cap of 257 leaves the last of the 258 bytes for the NUL.
    const std::size_t length = std::min(text.size(), kKvIpcMessageMaxChars);
    std::memcpy(record.message, text.data(), length);
    record.message[length] = '\0';
}
