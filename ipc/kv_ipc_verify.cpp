/*
 * Decides whether the shared segments can be believed: memVerify looks for overwritten trailer
 * bytes behind the data, and kvIpcRecordFits compares the record's sizes with the element counts
 * of the two planes. Both only read and answer with a bool.
 */
#include "ipc/kv_ipc_verify.h"

#include <algorithm>

namespace {
bool holdsTrailerValue(const unsigned char* bytes, std::size_t count) {
    return bytes && std::all_of(bytes, bytes + count, [](unsigned char b) { return b == kKvIpcTrailerValue; });
}

// The parameter file's first trailer bytes hold the filter block's second half.
bool paramTrailerIntact(const KvIpcParamSegment& param) {
    const unsigned char* trailer = param.trailer();
    // Null is tested before the offset is added, because a shifted null pointer would pass the
    // null test in holdsTrailerValue.
    return trailer &&
           holdsTrailerValue(trailer + kKvIpcFilterParamsSpill, kKvIpcTrailerBytes - kKvIpcFilterParamsSpill);
}

// rows x bytesPerLine <= count, without overflow.
bool rowsFit(std::int64_t rows, std::int64_t bytesPerLine, std::size_t count) {
    // Needs rows >= 0 and bytesPerLine > 0. With 3 rows of 8 bytes, a count of 23 gives 23 / 8 = 2
    // and fails, while 24 gives 3 and fits.
    return static_cast<std::uint64_t>(rows) <= count / static_cast<std::uint64_t>(bytesPerLine);
}
}  // namespace

bool memVerify(const KvIpcParamSegment& param, const KvIpcByteSegment& mask, const KvIpcByteSegment& argb) {
    return holdsTrailerValue(argb.trailer(), kKvIpcTrailerBytes) &&
           holdsTrailerValue(mask.trailer(), kKvIpcTrailerBytes) && paramTrailerIntact(param);
}

bool kvIpcRecordFits(const KvIpcParams& record, std::size_t maskCount, std::size_t argbCount) {
    const std::int64_t width = record.width;
    const std::int64_t height = record.height;
    const std::int64_t maskLine = record.maskBytesPerLine;
    const std::int64_t argbLine = record.argbBytesPerLine;
    if (width <= 0 || height <= 0) return false;
    // Since width is already above 0, passing this makes both line lengths positive, so rowsFit
    // never divides by zero. The 64-bit copies keep 4 * width from overflowing.
    if (maskLine < width || argbLine < 4 * width) return false;
    return rowsFit(height, maskLine, maskCount) && rowsFit(height, argbLine, argbCount);
}
