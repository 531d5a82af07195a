// Whether a loop over rows is worth the worker team. A brush segment's box
// is done faster on the calling thread than the team wakes for it, and a
// woken team keeps cores from the rest of the desktop.
#pragma once

#include <cstdint>

namespace kvtools {

constexpr int64_t kTeamMinPixels = int64_t(1) << 16;

inline bool worthTeam(int64_t width, int64_t height) { return width * height >= kTeamMinPixels; }

}  // namespace kvtools
