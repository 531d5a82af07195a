// Edge replication: the outer bands of an image or a raw buffer take the
// pixels just inside them (rows first, then columns over all rows, so each
// corner holds the inner corner pixel). Whole pixels move: three-channel
// images never mix their channels.
#pragma once
#include <type_traits>

#include "core/img.h"

namespace kvlegacy {

// Raw buffers, band order top, bottom, left, right.
void replicateBorder_32f_C1(float* buffer, int step, int width, int height, int top, int bottom, int left, int right);
void replicateBorder_8u_C1(uchar* buffer, int step, int width, int height, int top, int bottom, int left, int right);
// Three-byte pixels move whole.
void replicateBorder_8u_C3(uchar* buffer, int step, int width, int height, int top, int bottom, int left, int right);
// Pixels of 1, 2, 3, 4, 6 or 12 bytes; band order left, top, right, bottom.
void replicateBorderPixels(void* roi, int step, int pixelBytes, int width, int height, int left, int top, int right,
                           int bottom);

}  // namespace kvlegacy

// The image form, band order left, top, right, bottom, over the region of
// interest. The image class keeps only its 8-bit plane's own member, which
// this form runs for that type.
template <typename T, int N>
void replicateBorder(IMG<T, N>& img, int left, int top, int right, int bottom) {
    if constexpr (std::is_same_v<T, uchar> && N == 1) img.replicateBorder(left, top, right, bottom);
    else
        kvlegacy::replicateBorderPixels(img.roi, img.step, int(sizeof(T)) * N, img.roiWidth, img.roiHeight, left, top,
                                        right, bottom);
}
