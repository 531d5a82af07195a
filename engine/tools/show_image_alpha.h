// The editor's view renderings over the picture in its view buffer.
#pragma once
#include <cstdint>

namespace kvtools {

// Side of a checkerboard square at a view zoom: max(3, 8 / zoom), whole
// pixels; a zoom of 0 or below (or not a number) gives the minimum. The rule
// itself is kvCheckerSide in the export header, which callers may read too.
int checkerSide(float zoom);

}  // namespace kvtools
