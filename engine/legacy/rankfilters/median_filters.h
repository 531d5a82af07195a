// Median filters that leave a frame of their reach unfiltered.
#pragma once
#include "core/img.h"

namespace kvlegacy {

// Each plane whose radius is above 0 is filtered through 16-bit integers
// mapping lo..hi onto +-32717.5: radius 1 and 2 a 3 x 3 or 5 x 5 cross,
// 3, 4 and 5 or more a square of 7, 9 or 11; the frame of the mask's reach
// keeps its values. Planes run in parallel. Returns 1; throws the int 102
// after the loop when a work image could not be allocated (the planes not
// yet processed may stay unfiltered).
int medianFilter(GIMG<float>** planes, int count, float hi, float lo, const int* radius);

// 3 x 3 cross for radius 1, 5 x 5 for 2 and more; the frame keeps its
// values and the image's region is the whole image afterwards. Returns 1.
int medianCross_16s(GIMG<short>& image, int radius);

}  // namespace kvlegacy
