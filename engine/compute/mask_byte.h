// The engine's reading of a mask byte: bit 0 set is a user mark (255 KEEP,
// 1 CUT, other odd values neither); bit 0 clear is alpha to compute or
// already computed (126 before the first compute).
#pragma once
#include <cstdint>

constexpr uint8_t kMaskKeep = 255;
constexpr uint8_t kMaskCut = 1;
constexpr uint8_t kMaskCompute = 126;

constexpr bool isUserMark(uint8_t v) { return (v & 1) != 0; }

// 255 where the user marked the pixel, 0 elsewhere.
constexpr uint8_t knownMapValue(uint8_t v) { return isUserMark(v) ? 255 : 0; }

// KEEP stays 255, CUT becomes 0, COMPUTE becomes 127 and an even alpha copies
// its bit 1 into bit 0, so clearing bit 0 again gives the unmarked byte back.
constexpr uint8_t toWorkingValue(uint8_t v) { return uint8_t((v & 0xFE) | ((v >> 1) & 1)); }
