// The mask and colours the scripted editor writes in pattern mode: every
// pixel its own values, so a write-back that mixes up rows, columns, bands
// or channels shows.
#pragma once
#include <cstdint>

namespace peerpattern {

// Mask bytes of every class: below 5, ramps below 32 and above 223, the
// middle, above 250.
inline uint8_t mask(int x, int y) { return uint8_t((x * 37 + y * 13) % 256); }
// Channel c: 0 red, 1 green, 2 blue.
inline uint8_t colour(int c, int x, int y) { return uint8_t((x * 29 + y * 7 + c * 80) % 256); }

}  // namespace peerpattern
