// A four-byte pixel (B, G, R, A in memory) as one 32-bit word, B in the
// lowest byte on x86-64. Row loops over whole words vectorise cleanly; byte
// lanes at a stride of four fell back to single-byte stores.
#pragma once

#include <cstdint>
#include <cstring>

namespace kvp {

inline uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Channel 0 is B, 1 G, 2 R, 3 A; as a signed value, since SSE2 compares and
// selects signed 32-bit lanes only.
inline int32_t channelOf(uint32_t pixel, int channel) { return int32_t((pixel >> (8 * channel)) & 0xFFu); }

constexpr uint32_t kAlphaBits = 0xFF000000u;

}  // namespace kvp
