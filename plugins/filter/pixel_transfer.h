// Pixel requests between the host's layer and the shared segments. Each
// request's rows are read or written once, row by row.
#pragma once
#include <cstdint>

#include "platform/host/filter_record.h"

bool getMaskPlane(int plane, const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes);
// The layer's red, green and blue planes in one request, each pixel stored
// as the four bytes B, G, R, 255 (opaque) at dst + row x dstRowBytes + column x 4.
bool getArgbPixels(const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes);
bool putMaskPlane(int plane, const kvhost::HostRect32& rect, const uint8_t* src, int srcRowBytes);
bool saveAOutPlane(const kvhost::HostRect32& rect, const uint8_t* argb, int argbRowBytes, int argbPixelStep,
                   const uint8_t* mask, int maskRowBytes);
