// Keep blend, desaturation and the merge of a matte into colours, on
// buffers of 4-byte pixels B, G, R, A. Raise failures; the exports in
// keep_blend.cpp turn them into result codes.
#pragma once
#include <cstdint>

namespace kvtools {

// Saturation factor of a computed pixel of alpha byte a at strength s:
// s * (a / 255)^4 + (1 - s), in single precision.
float desaturationFactor(uint8_t alpha, float strength);

void blendKeep(uint8_t* view, int viewStep, int width, int height, const uint8_t* second, int secondStep,
               float opacity);
void desaturate(uint8_t* buffer, int step, int width, int height, const uint8_t* mask, int maskStep, float strength);

// Each of B, G, R becomes the low 8 bits of channel * mask byte, then the
// mask byte becomes 255. Kept for callers of earlier versions; no export.
int kvAlphaMerge(uint8_t* colour, int colourStep, int width, int height, uint8_t* mask, int maskStep);

}  // namespace kvtools
