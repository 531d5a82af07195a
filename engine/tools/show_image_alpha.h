// The editor's view renderings over the picture in its view buffer.
#pragma once
#include <cstdint>

namespace kvtools {

// Side of a checkerboard square at a view zoom: max(3, 8 / zoom), whole
// pixels; a zoom of 0 or below (or not a number) gives the minimum. The rule
// itself is kvCheckerSide in the export header, which callers may read too.
int checkerSide(float zoom);

// kvShowImageAlpha with the build of its row loops chosen by the caller: the
// export takes the AVX2 build where the processor has it, the baseline build
// otherwise. Both give the same bytes.
int showImageAlpha(unsigned char* view, int viewStep, int width, int height, int phaseX, int phaseY,
                   const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo, float feather,
                   int edgeShift, int mode, const unsigned char* colour, bool checkerboard, float zoom, bool wideRows);

}  // namespace kvtools
