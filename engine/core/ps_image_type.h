// Classification of host pixel-type codes.
#pragma once
#include "kv_convert.h"

// 3 for the colour codes, 1 for the grey codes, 0 for codes that are not
// pictures.
int PSImageChannels(PSImageType type);
// 2 for the 16-bit codes, 1 for every other code.
int PSImageSampleBytes(PSImageType type);

// Where the colour samples of an interleaved pixel are: samples per pixel
// and the index of the first colour sample (R, or grey).
struct PSPixelLayout {
    int samplesPerPixel;
    int firstColourSample;
};
// Codes 5 and 6 carry a fourth sample in front of R, G, B; the other colour
// codes are plain R, G, B and the grey codes one sample.
PSPixelLayout PSImagePixelLayout(PSImageType type);
