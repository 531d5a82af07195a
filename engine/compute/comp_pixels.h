// Counts of the pixels a solve still has to compute.
#pragma once
#include "core/img.h"

// Pixels of the image's region of interest whose bit 0 is clear: on a known
// map the unknown pixels, on a trimap the pixels that are not user marks.
int numCompPixels(const GIMG<uchar>* image);

// Bytes of a plane that are even and from 6 to 249: computed pixels of
// partial alpha.
int numCompPixels(const uchar* data, int step, int width, int height);
