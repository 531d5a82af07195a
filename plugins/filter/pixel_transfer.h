// Pixel requests between the host's layer and the shared segments.
#pragma once
#include <cstdint>

#include "platform/host/filter_record.h"

bool getMaskPlane(int plane, const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes);
bool getAInPlane(int plane, const kvhost::HostRect32& rect, uint8_t* dst, int dstRowBytes, int dstPixelStep);
bool putMaskPlane(int plane, const kvhost::HostRect32& rect, const uint8_t* src, int srcRowBytes);
bool saveAOutPlane(const kvhost::HostRect32& rect, const uint8_t* argb, int argbRowBytes, int argbPixelStep,
                   const uint8_t* mask, int maskRowBytes);
