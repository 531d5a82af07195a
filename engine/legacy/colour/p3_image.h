// Three single-plane images of one element type: R, G, B in planes 0, 1, 2,
// or the three converted channels (Y, U, V or H, L, S) in that order. Sizes
// are taken from plane 0.
#pragma once
#include "core/img.h"

namespace kvlegacy {

template <typename T>
struct P3Image {
    GIMG<T>* planes[3] = {nullptr, nullptr, nullptr};

    GIMG<T>& operator[](int i) const { return *planes[i]; }
    int regionWidth() const { return planes[0]->roiWidth; }
    int regionHeight() const { return planes[0]->roiHeight; }
};

// dst = 0.299 R + 0.587 G + 0.114 B over the region of R.
void luma(const GIMG<float>& r, const GIMG<float>& g, const GIMG<float>& b, GIMG<float>& dst);
void luma(const P3Image<float>& planes, GIMG<float>& dst);
// The YUV-like colour twist and its inverse, in place, with or without the
// chroma offsets. Return 1.
int twistToYuv(P3Image<float>& planes, bool noOffset);
int twistToRgb(P3Image<float>& planes, bool noOffset);
// RGB to HLS and back in place, every channel on the 0..1 scale; the inverse
// first clamps H, L, S to 0..1. Return 1.
int p3RGBToHLS_32f(P3Image<float>* planes);
int p3HLSToRGB_32f(P3Image<float>* planes);

}  // namespace kvlegacy
