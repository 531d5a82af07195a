// Host interleaved R, G, B buffers (8-bit, or 16-bit holding 0..32768) to
// and from 16-bit signed planes, and YUV in fixed point on such planes.
// Per-pixel results are computed in single precision and truncated.
//
// Plane scale of 8-bit data: kvPSGet1Ch/kvPSSet1Ch store v as v * 127;
// kvRGBPSToP3/kvRGBP3ToPS and the 8-bit YUV forms as v * 128. Each pair
// undoes itself. The three-channel forms exchange the picture with the
// middle of the planes (clipped to plane 0's region); the one-channel forms
// use the top-left corner.
#pragma once
#include <cstdint>

#include "legacy/colour/p3_image.h"

namespace kvlegacy {

// The channel index is clamped to 0..2. Return 1.
int kvPSGet1Ch(int is16Bit, const void* data, int rowBytes, int width, int height, GIMG<short>* plane, int channel);
int kvPSSet1Ch(int is16Bit, void* data, int rowBytes, int width, int height, const GIMG<short>* plane, int channel);
int kvRGBPSToP3(int is16Bit, const void* data, int rowBytes, int width, int height, P3Image<short>* planes);
int kvRGBP3ToPS(P3Image<short>* planes, int is16Bit, void* data, int rowBytes, int width, int height);

// 8-bit input: Y, U, V scaled by 128, the planes' margins around the
// picture replicated from its edge; 16-bit input (0..32767): unscaled,
// margins untouched. Return 1.
int kvRGBToYUV(const uint8_t* data, int rowBytes, int width, int height, P3Image<short>* planes);
int kvRGBToYUV(const int16_t* data, int rowBytes, int width, int height, P3Image<short>* planes);
// 8-bit output clamped to 0..255; 16-bit output to 0..32767. Return 1.
int kvYUVToRGB(P3Image<short>* planes, uint8_t* data, int rowBytes, int width, int height);
int kvYUVToRGB(P3Image<short>* planes, uint16_t* data, int rowBytes, int width, int height);
// In place over plane 0's region, unscaled. Return 1.
int kvP3RGB2YUV(P3Image<short>* planes);
int kvP3YUV2RGB(P3Image<short>* planes);

// Per-channel deviations carried between RGB and YUV.
void rgbSigmaToYuv(const float rgb[3], float yuv[3]);
void yuvSigmaToRgb(const float yuv[3], float rgb[3]);

// Every sample of the size[0] x size[1] region becomes (v - 32768) mod
// 65536, flipping between signed and unsigned 16-bit. Return 1.
int kvIppi16sTo16u(short* data, int step, const int* size);
int kvIppi16uTo16s(short* data, int step, const int* size);

}  // namespace kvlegacy
