#include "plugins/filter/pixel_transfer.h"

#include <algorithm>
#include <cstring>

#include "plugins/filter/filter_globals.h"
#include "plugins/filter/filter_rects.h"
#include "plugins/filter/filter_selectors.h"
#include "plugins/filter/pixel_values.h"

namespace {

constexpr int kLayerColourPlanes = 3;
constexpr int kBandsPerRun = 16;
constexpr kvhost::HostRect32 kEmpty{0, 0, 0, 0};

// The host's request protocol: padding and rate where supported, then advanceState.
bool request() {
    if (gFilterRecord->supportsPadding) {
        gFilterRecord->inputPadding = kvhost::plugInWantsErrorOnBoundsException;
        gFilterRecord->outputPadding = kvhost::plugInWantsErrorOnBoundsException;
    }
    if (gFilterRecord->samplingSupport) gFilterRecord->inputRate = kvhost::kFixedOne;
    return gFilterRecord->advanceState(gFilterRecord) == 0;
}

uint16_t sampleAt(const void* base, int rowBytes, int row, int column, int step, bool sixteenBit) {
    const auto* rowStart = static_cast<const uint8_t*>(base) + int64_t(row) * rowBytes;
    if (sixteenBit) {
        uint16_t v;
        std::memcpy(&v, rowStart + int64_t(column) * step * 2, 2);
        return v;
    }
    return rowStart[int64_t(column) * step];
}

void storeAt(void* base, int rowBytes, int row, int column, int step, bool sixteenBit, uint16_t v) {
    auto* rowStart = static_cast<uint8_t*>(base) + int64_t(row) * rowBytes;
    if (sixteenBit)
        std::memcpy(rowStart + int64_t(column) * step * 2, &v, 2);
    else
        rowStart[int64_t(column) * step] = uint8_t(v);
}

bool readOnePlane(int plane, const kvhost::HostRect32& rect) {
    SetInRect(rect);
    SetOutRect(kEmpty);
    SetMaskRect(kEmpty);
    if (gFilterRecord->inLayerPlanes != kLayerColourPlanes) return false;
    gFilterRecord->inLoPlane = gFilterRecord->inHiPlane = int16_t(plane);
    gFilterRecord->outLoPlane = gFilterRecord->outHiPlane = 0;
    return request() && gFilterRecord->inData;
}

}  // namespace

// Requests one plane of the rectangle and hands each sample to store(row, column, sample, sixteenBit).
template <typename Store>
bool readPlane(int plane, const kvhost::HostRect32& rect, bool hasDestination, Store store) {
    if (!readOnePlane(plane, rect)) return false;
    if (!hasDestination) return true;
    const bool wide = IsSixteenBitMode() == 1;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            store(y, x, sampleAt(gFilterRecord->inData, gFilterRecord->inRowBytes, y, x, 1, wide), wide);
    return true;
}

bool getMaskPlane(int plane, const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes) {
    return readPlane(plane, rect, dst != nullptr, [&](int y, int x, uint16_t v, bool wide) {
        dst[int64_t(y) * dstRowBytes + x] = wide ? maskByteFrom16(v) : maskByteFrom8(uint8_t(v));
    });
}

bool getAInPlane(int plane, const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes, int dstPixelStep) {
    return readPlane(plane, rect, dst != nullptr, [&](int y, int x, uint16_t v, bool wide) {
        dst[int64_t(y) * dstRowBytes + int64_t(x) * dstPixelStep] = wide ? colourByteFrom16(v) : uint8_t(v);
    });
}

bool putMaskPlane(int plane, const kvhost::HostRect32& rect, const uint8_t* src, int srcRowBytes) {
    SetInRect(kEmpty);
    SetMaskRect(kEmpty);
    SetOutRect(rect);
    if (gFilterRecord->outLayerPlanes != kLayerColourPlanes) return false;
    gFilterRecord->inLoPlane = gFilterRecord->inHiPlane = 0;
    gFilterRecord->outLoPlane = gFilterRecord->outHiPlane = int16_t(plane);
    if (!request() || !gFilterRecord->outData) return false;
    const bool wide = IsSixteenBitMode() == 1;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            storeAt(gFilterRecord->outData, gFilterRecord->outRowBytes, y, x, 1, wide,
                    hostMaskFromByte(src[int64_t(y) * srcRowBytes + x], wide));
    return true;
}

bool saveAOutPlane(const kvhost::HostRect32& rect, const uint8_t* argb, int argbRowBytes, int argbPixelStep,
                   const uint8_t* mask, int maskRowBytes) {
    SetMaskRect(kEmpty);
    if (gFilterRecord->outLayerPlanes != kLayerColourPlanes || argbPixelStep < 3) return false;
    gFilterRecord->inLoPlane = gFilterRecord->outLoPlane = 0;
    gFilterRecord->inHiPlane = gFilterRecord->outHiPlane = 2;
    const bool wide = IsSixteenBitMode() == 1;
    const int height = rect.bottom - rect.top;
    const int width = rect.right - rect.left;
    const int band = std::max(1, height / kBandsPerRun);
    for (int top = rect.top; top < rect.bottom; top += band) {
        const kvhost::HostRect32 rows{top, rect.left, std::min(top + band, rect.bottom), rect.right};
        SetInRect(rows);
        SetOutRect(rows);
        if (!request() || !gFilterRecord->inData || !gFilterRecord->outData) return false;
        for (int y = 0; y < rows.bottom - rows.top; ++y) {
            const int segmentRow = rows.top - rect.top + y;
            for (int x = 0; x < width; ++x) {
                const float w = colourWeight(mask[int64_t(segmentRow) * maskRowBytes + x]);
                const uint8_t* pixel = argb + int64_t(segmentRow) * argbRowBytes + int64_t(x) * argbPixelStep;
                for (int c = 0; c < 3; ++c) {
                    const uint16_t in = sampleAt(gFilterRecord->inData, gFilterRecord->inRowBytes, y, x * 3 + c, 1, wide);
                    // Red from byte 2, green from byte 1, blue from byte 0.
                    const uint16_t out = w == 0.0f ? in : blendColour(pixel[2 - c], in, w, wide);
                    storeAt(gFilterRecord->outData, gFilterRecord->outRowBytes, y, x * 3 + c, 1, wide, out);
                }
            }
        }
    }
    return true;
}
