// The in-place Gaussian blur of a float image.
#pragma once
#include "core/img.h"

// A vertical then a horizontal pass over the region, each leaving a frame of
// its half-width unfiltered; a sigma up to 0.4 skips its pass. Returns the
// larger half-width of the passes run, 0 when none.
int gaussianBlur(IMG<float, 1>& image, float sigmaX, float sigmaY);
