// Sample conversions between the host's planes and the shared segments.
#pragma once
#include <algorithm>
#include <cstdint>

// A transparency or layer-mask sample as an editor mask byte: marks have
// bit 0 clear except full (255). Inline: called for every sample of a plane.
inline uint8_t maskByteFrom8(uint8_t v) { return v == 255 ? 255 : uint8_t(v & 0xFE); }
inline uint8_t maskByteFrom16(uint16_t v) {
    const unsigned w = v >> 7;
    return w >= 255 ? 255 : uint8_t(w & 0xFE);
}
// A colour sample as a picture byte.
inline uint8_t colourByteFrom16(uint16_t v) { return uint8_t(std::min<unsigned>(v >> 7, 255)); }
// An edited mask byte back into the host's range (255 or 32768 at full).
uint16_t hostMaskFromByte(uint8_t m, bool sixteenBit);
// Weight of the edited colour for a mask byte: 0 where the mask is within 5
// of either end, ramped over 32 steps near both ends, 1 between.
float colourWeight(uint8_t t);
// The layer's sample blended towards the edited picture byte, in single
// precision. Inline: called for every sample of the soft band.
inline uint16_t blendColour(uint8_t segmentByte, uint16_t layerSample, float weight, bool sixteenBit) {
    const float edited = sixteenBit ? float(segmentByte) * 128.0f : float(segmentByte);
    return uint16_t(edited * weight + float(layerSample) * (1.0f - weight));
}
