#include "plugins/filter/pixel_transfer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "plugins/filter/filter_globals.h"
#include "plugins/filter/filter_rects.h"
#include "plugins/filter/filter_selectors.h"
#include "plugins/filter/pixel_values.h"

namespace {

constexpr int kLayerColourPlanes = 3;
constexpr int kBandsPerRun = 16;
constexpr uint8_t kOpaque = 255;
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

// The rows the host served hold the requested width of every requested plane;
// a host that served less is refused rather than read past.
bool servedRowsCover(int32_t rowBytes, const kvhost::HostRect32& rect, int planes) {
    const int64_t bytesPerSample = IsSixteenBitMode() == 1 ? 2 : 1;
    return int64_t(rowBytes) >= (int64_t(rect.right) - rect.left) * planes * bytesPerSample;
}

// Row y of data served or held with rowBytes between rows.
const uint8_t* rowOf(const void* base, int32_t rowBytes, int y) {
    return static_cast<const uint8_t*>(base) + int64_t(y) * rowBytes;
}
uint8_t* rowOf(void* base, int32_t rowBytes, int y) { return static_cast<uint8_t*>(base) + int64_t(y) * rowBytes; }

// Host rows need not be aligned for their 16-bit samples.
uint16_t wideSample(const uint8_t* row, int i) {
    uint16_t v;
    std::memcpy(&v, row + 2 * int64_t(i), 2);
    return v;
}
void storeWide(uint8_t* row, int i, uint16_t v) { std::memcpy(row + 2 * int64_t(i), &v, 2); }

// Every mask byte's host value and colour weight, worked out once per request.
std::array<uint16_t, 256> hostMaskTable(bool sixteenBit) {
    std::array<uint16_t, 256> table{};
    for (int m = 0; m < 256; ++m) table[m] = hostMaskFromByte(uint8_t(m), sixteenBit);
    return table;
}
std::array<float, 256> colourWeightTable() {
    std::array<float, 256> table{};
    for (int t = 0; t < 256; ++t) table[t] = colourWeight(uint8_t(t));
    return table;
}

// Requests planes lo..hi of the rectangle to read, nothing to write.
bool readPlanes(int lo, int hi, const kvhost::HostRect32& rect) {
    SetInRect(rect);
    SetOutRect(kEmpty);
    SetMaskRect(kEmpty);
    if (gFilterRecord->inLayerPlanes != kLayerColourPlanes) return false;
    gFilterRecord->inLoPlane = int16_t(lo);
    gFilterRecord->inHiPlane = int16_t(hi);
    gFilterRecord->outLoPlane = gFilterRecord->outHiPlane = 0;
    return request() && gFilterRecord->inData && servedRowsCover(gFilterRecord->inRowBytes, rect, hi - lo + 1);
}

void maskRowFrom8(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) out[x] = maskByteFrom8(in[x]);
}
void maskRowFrom16(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) out[x] = maskByteFrom16(wideSample(in, x));
}

// One served row of interleaved red, green and blue into B, G, R, 255 pixels.
void argbRowFrom8(const uint8_t* rgb, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, rgb += 3, out += 4) {
        out[0] = rgb[2];
        out[1] = rgb[1];
        out[2] = rgb[0];
        out[3] = kOpaque;
    }
}
void argbRowFrom16(const uint8_t* rgb, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, out += 4) {
        out[0] = colourByteFrom16(wideSample(rgb, 3 * x + 2));
        out[1] = colourByteFrom16(wideSample(rgb, 3 * x + 1));
        out[2] = colourByteFrom16(wideSample(rgb, 3 * x));
        out[3] = kOpaque;
    }
}

void hostMaskRow(const uint8_t* mask, uint8_t* out, int width, bool sixteenBit,
                 const std::array<uint16_t, 256>& value) {
    if (sixteenBit)
        for (int x = 0; x < width; ++x) storeWide(out, x, value[mask[x]]);
    else
        for (int x = 0; x < width; ++x) out[x] = uint8_t(value[mask[x]]);
}

// One row of the layer's colours blended towards the picture segment's
// where the mask is soft; elsewhere the layer's samples are kept.
template <bool sixteenBit>
void blendRow(const uint8_t* in, uint8_t* out, const uint8_t* argb, int argbPixelStep, const uint8_t* mask, int width,
              const std::array<float, 256>& weight) {
    for (int x = 0; x < width; ++x, argb += argbPixelStep) {
        const float w = weight[mask[x]];
        for (int c = 0; c < 3; ++c) {
            const int i = 3 * x + c;
            const uint16_t layer = sixteenBit ? wideSample(in, i) : in[i];
            // Red from byte 2, green from byte 1, blue from byte 0.
            const uint16_t value = w == 0.0f ? layer : blendColour(argb[2 - c], layer, w, sixteenBit);
            if (sixteenBit) storeWide(out, i, value);
            else out[i] = uint8_t(value);
        }
    }
}

// Every row the host served for rect through the converter of its depth
// into dst; a null dst only asks the host for the rows.
using ServedRowConverter = void (*)(const uint8_t* in, uint8_t* out, int width);
void convertServedRows(const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes, ServedRowConverter from8,
                       ServedRowConverter from16) {
    if (!dst) return;
    const ServedRowConverter convert = IsSixteenBitMode() == 1 ? from16 : from8;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    for (int y = 0; y < height; ++y)
        convert(rowOf(gFilterRecord->inData, gFilterRecord->inRowBytes, y), rowOf(dst, dstRowBytes, y), width);
}

}  // namespace

bool getMaskPlane(int plane, const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes) {
    if (!readPlanes(plane, plane, rect)) return false;
    convertServedRows(rect, dst, dstRowBytes, maskRowFrom8, maskRowFrom16);
    return true;
}

bool getArgbPixels(const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes) {
    if (!readPlanes(0, kLayerColourPlanes - 1, rect)) return false;
    convertServedRows(rect, dst, dstRowBytes, argbRowFrom8, argbRowFrom16);
    return true;
}

bool putMaskPlane(int plane, const kvhost::HostRect32& rect, const uint8_t* src, int srcRowBytes) {
    SetInRect(kEmpty);
    SetMaskRect(kEmpty);
    SetOutRect(rect);
    if (gFilterRecord->outLayerPlanes != kLayerColourPlanes) return false;
    gFilterRecord->inLoPlane = gFilterRecord->inHiPlane = 0;
    gFilterRecord->outLoPlane = gFilterRecord->outHiPlane = int16_t(plane);
    if (!request() || !gFilterRecord->outData || !servedRowsCover(gFilterRecord->outRowBytes, rect, 1)) return false;
    const bool wide = IsSixteenBitMode() == 1;
    const std::array<uint16_t, 256> value = hostMaskTable(wide);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    for (int y = 0; y < height; ++y)
        hostMaskRow(rowOf(src, srcRowBytes, y), rowOf(gFilterRecord->outData, gFilterRecord->outRowBytes, y), width,
                    wide, value);
    return true;
}

bool saveAOutPlane(const kvhost::HostRect32& rect, const uint8_t* argb, int argbRowBytes, int argbPixelStep,
                   const uint8_t* mask, int maskRowBytes) {
    SetMaskRect(kEmpty);
    if (gFilterRecord->outLayerPlanes != kLayerColourPlanes || argbPixelStep < 3) return false;
    gFilterRecord->inLoPlane = gFilterRecord->outLoPlane = 0;
    gFilterRecord->inHiPlane = gFilterRecord->outHiPlane = 2;
    const bool wide = IsSixteenBitMode() == 1;
    const std::array<float, 256> weight = colourWeightTable();
    const int height = rect.bottom - rect.top;
    const int width = rect.right - rect.left;
    const int band = std::max(1, height / kBandsPerRun);
    for (int top = rect.top; top < rect.bottom; top += band) {
        const kvhost::HostRect32 rows{top, rect.left, std::min(top + band, rect.bottom), rect.right};
        SetInRect(rows);
        SetOutRect(rows);
        if (!request() || !gFilterRecord->inData || !gFilterRecord->outData) return false;
        if (!servedRowsCover(gFilterRecord->inRowBytes, rows, 3) ||
            !servedRowsCover(gFilterRecord->outRowBytes, rows, 3))
            return false;
        // Host rows count from the band's top, segment rows from the rectangle's.
        for (int y = 0; y < rows.bottom - rows.top; ++y) {
            const int segmentRow = rows.top - rect.top + y;
            const uint8_t* in = rowOf(gFilterRecord->inData, gFilterRecord->inRowBytes, y);
            uint8_t* out = rowOf(gFilterRecord->outData, gFilterRecord->outRowBytes, y);
            const uint8_t* colours = rowOf(argb, argbRowBytes, segmentRow);
            const uint8_t* soft = rowOf(mask, maskRowBytes, segmentRow);
            if (wide) blendRow<true>(in, out, colours, argbPixelStep, soft, width, weight);
            else blendRow<false>(in, out, colours, argbPixelStep, soft, width, weight);
        }
    }
    return true;
}
