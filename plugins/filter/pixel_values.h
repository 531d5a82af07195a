// Sample conversions between the host's planes and the shared segments.
#pragma once
#include <cstdint>

// A transparency or layer-mask sample as an editor mask byte: marks have
// bit 0 clear except full (255).
uint8_t maskByteFrom8(uint8_t v);
uint8_t maskByteFrom16(uint16_t v);
// A colour sample as a picture byte.
uint8_t colourByteFrom16(uint16_t v);
// An edited mask byte back into the host's range (255 or 32768 at full).
uint16_t hostMaskFromByte(uint8_t m, bool sixteenBit);
// Weight of the edited colour for a mask byte: 0 where the mask is within 5
// of either end, ramped over 32 steps near both ends, 1 between.
float colourWeight(uint8_t t);
// The layer's sample blended towards the edited picture byte.
uint16_t blendColour(uint8_t segmentByte, uint16_t layerSample, float weight, bool sixteenBit);
