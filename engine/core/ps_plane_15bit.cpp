// Plane converters between 8-bit samples and the host's 15-bit scale:
// v -> (v + 1) * 128 and back.
#include <cstdint>

#include "core/convert_results.h"
#include "core/failure_result.h"
#include "core/img.h"
#include "kv_convert.h"
#include "platform/primitives/arith_16u.h"
#include "platform/primitives/convert_depth.h"

namespace kvconv {
namespace {

constexpr uint16_t kScaleOffset = 128;  // 8-bit 0 sits at 128 on the 15-bit scale
constexpr int kScaleShift = 7;          // one 8-bit step is 2^7 host steps

// 16-bit samples are read and written in place: every row must start on a
// whole sample.
bool alignedFor(const void* plane, int step, int sampleBytes) {
    return reinterpret_cast<uintptr_t>(plane) % sampleBytes == 0 && step % sampleBytes == 0;
}

bool planeArgsValid(const void* src, int srcStep, int srcSampleBytes, int width, int height, const void* dst,
                    int dstStep, int dstSampleBytes) {
    if (!src || !dst || width < 1 || height < 1) return false;
    const int64_t srcRow = int64_t(width) * srcSampleBytes;
    const int64_t dstRow = int64_t(width) * dstSampleBytes;
    return srcStep >= srcRow && dstStep >= dstRow && alignedFor(src, srcStep, srcSampleBytes) &&
           alignedFor(dst, dstStep, dstSampleBytes);
}

// The one place these two exports turn failures into results: an image
// allocation failure must not leave the C boundary as an exception.
template <typename Body>
int guardedPlaneCall(Body body) {
    try {
        body();
        return ENGINE_OK;
    } catch (...) {
        constexpr FailureRow kOutOfMemory{ENGINE_ERR_OUT_OF_MEMORY};
        constexpr FailureRow kUnknown{ENGINE_ERR_UNKNOWN};
        constexpr FailureTable kPlaneFailures{"psC1U8toU15",
                                              {kOutOfMemory, kOutOfMemory, kUnknown, kUnknown, kUnknown, kUnknown}};
        return failureResult(kPlaneFailures);
    }
}

}  // namespace
}  // namespace kvconv

KV_API int psC1U8toU15(const uint8_t* src, int srcStep, int width, int height, uint16_t* dst, int dstStep) {
    if (!kvconv::planeArgsValid(src, srcStep, 1, width, height, dst, dstStep, 2)) return ENGINE_ERR_BAD_INPUT;
    return kvconv::guardedPlaneCall([&] {
        const kvp::Size size{width, height};
        kvp::convert8u16u(src, srcStep, dst, dstStep, size);
        kvp::addC16uInPlace(1, dst, dstStep, size, -kvconv::kScaleShift);
    });
}

KV_API int psC1U15toU8(const uint16_t* src, int srcStep, int width, int height, uint8_t* dst, int dstStep) {
    if (!kvconv::planeArgsValid(src, srcStep, 2, width, height, dst, dstStep, 1)) return ENGINE_ERR_BAD_INPUT;
    return kvconv::guardedPlaneCall([&] {
        const kvp::Size size{width, height};
        GIMG<ushort> work(width, height);
        kvp::subC16u(src, srcStep, kvconv::kScaleOffset, work.data, work.step, size, kvconv::kScaleShift);
        kvp::convert16u8u(work.data, work.step, dst, dstStep, size);
    });
}
