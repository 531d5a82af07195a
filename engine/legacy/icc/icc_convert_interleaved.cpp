#include "legacy/icc/icc_convert_interleaved.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/icc_transform.h"

namespace kvlegacy {
namespace {

constexpr int kSamplesPerPixel = 3;
// 16-bit host samples are 15-bit: widened to the transform's range and back.
constexpr uint16_t kMost15Bit = 32767;

template <typename S>
void widenRow(S* row, int samples) {
    if constexpr (sizeof(S) == 2)
        for (int i = 0; i < samples; ++i) row[i] = uint16_t(std::min<uint16_t>(row[i], kMost15Bit) * 2);
}

template <typename S>
void narrowInto(const S* transformed, S* row, int samples) {
    if constexpr (sizeof(S) == 2)
        for (int i = 0; i < samples; ++i) row[i] = uint16_t(transformed[i] >> 1);
    else std::memcpy(row, transformed, size_t(samples));
}

// Rows in parallel; each thread owns one row buffer sized from the width.
template <typename S>
int convertRows(cmsHTRANSFORM transform, uint8_t* data, int rowBytes, int width, int height) {
    const size_t samples = size_t(width) * kSamplesPerPixel;
    const int threads = std::max(1, omp_get_max_threads());
    std::vector<S> buffers;
    try {
        buffers.resize(samples * size_t(threads));
    } catch (const std::bad_alloc&) {
        return 0;
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int y = 0; y < height; ++y) {
        S* row = reinterpret_cast<S*>(data + ptrdiff_t(y) * rowBytes);
        S* out = buffers.data() + samples * size_t(omp_get_thread_num());
        widenRow(row, int(samples));
        cmsDoTransform(transform, row, out, cmsUInt32Number(width));
        narrowInto(out, row, int(samples));
    }
    return 1;
}

}  // namespace

int iccConvert(const void* srcProfile, int srcProfileLen, const void* dstProfile, int dstProfileLen, void* data,
               bool eightBit, int rowBytes, int width, int height) {
    if (!kvicc::profileGiven(srcProfile, srcProfileLen) && !kvicc::profileGiven(dstProfile, dstProfileLen)) return 1;
    const kvicc::IccTransform transform(srcProfile, srcProfileLen, dstProfile, dstProfileLen,
                                        eightBit ? TYPE_RGB_8 : TYPE_RGB_16);
    if (!transform) return 0;
    if (width < 1 || height < 1) return 1;
    const int64_t pixelBytes = eightBit ? kSamplesPerPixel : 2 * kSamplesPerPixel;
    // A row shorter than its pixels would be read and written past its end.
    if (!data || int64_t(rowBytes) < int64_t(width) * pixelBytes) return 0;
    // 16-bit samples are read in place: rows must start on whole samples.
    if (!eightBit && (rowBytes % 2 != 0 || reinterpret_cast<uintptr_t>(data) % 2 != 0)) return 0;
    auto* bytes = static_cast<uint8_t*>(data);
    return eightBit ? convertRows<uint8_t>(transform.get(), bytes, rowBytes, width, height)
                    : convertRows<uint16_t>(transform.get(), bytes, rowBytes, width, height);
}

}  // namespace kvlegacy
