// How the block readers and writers see the host pixel types: samples per
// pixel, where R (or grey) sits, sample width, and the float scale.
#pragma once
#include <optional>

namespace kvlegacy {

struct HostPixelLayout {
    int samplesPerPixel;
    int firstColourSample;  // codes 5 and 6 carry a sample in front of R, G, B
    int sampleBytes;

    int bytesPerPixel() const { return samplesPerPixel * sampleBytes; }
    bool sixteenBit() const { return sampleBytes == 2; }
    // 2^-8 or 2^-15: host 16-bit data holds 15-bit values.
    float scale() const { return sixteenBit() ? 1.0f / 32768.0f : 1.0f / 256.0f; }
};

// Codes 1, 3, 5, 6; nothing for any other code.
std::optional<HostPixelLayout> colourLayout(int type);
// Codes 7, 8; nothing for any other code.
std::optional<HostPixelLayout> greyLayout(int type);

// OpenCV matrix type of one block of host data: 16, 17, 32, 33; 8-bit one
// channel for every other code.
int remapPSImageType(int type);
// 3, 6, 4, 8 for codes 1, 3, 5, 6; 0 for every other code.
int psBytesPerPixel(int type);

}  // namespace kvlegacy
