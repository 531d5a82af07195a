// The editor's view renderings over the picture in its view buffer.
#pragma once
#include <cstdint>

namespace kvtools {

constexpr int kMinCheckerSide = 3;

// Side of a checkerboard square at a view zoom: max(3, 8 / zoom), whole
// pixels; a zoom of 0 or below (or not a number) gives the minimum.
int checkerSide(float zoom);

}  // namespace kvtools
