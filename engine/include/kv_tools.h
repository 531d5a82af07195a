// Interactive mask tools and preview renderings: brush segments, flood fill
// and bounding box on the mask plane; view modes, levels/shift/feather of the
// matte, keep blend and desaturation of colour buffers.
//
// Planes are addressed by a pointer to pixel (0, 0), a row step in bytes and
// a width and height; nothing outside width x height is touched. Colour
// buffers hold 4-byte pixels B, G, R, A. Mask bytes: 255 KEEP, 1 CUT,
// 126 COMPUTE, bit 0 set = marked by the user, bit 0 clear = computed alpha.
//
// Every function catches its failures: an allocation that fails returns
// KV_ERR_OUT_OF_MEMORY (-1), any other failure or an unusable argument (a
// null plane of non-zero size, a step shorter than a row) returns
// KV_ERR_FAILURE (-6) with a line in the engine's trace text.
#pragma once
#include "kv_export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

// Brush modes of kvDrawLine8u and kvFloodFillAlpha.
enum KvMarkMode {
    KV_MARK_CUT = 0,      // paints 1
    KV_MARK_KEEP = 1,     // paints 255
    KV_MARK_COMPUTE = 2,  // paints 126
    KV_MARK_VALUE = 3,    // kvDrawLine8u: paints (value & 0xFE) | 1
};

// View modes of kvShowImageAlpha.
enum KvViewMode {
    KV_VIEW_TINT = 1,      // picture at 7/8 with the marks tinted
    KV_VIEW_TRIMAP = 2,    // flat colours: 0 red, 255 green, anything else blue
    KV_VIEW_KEEP = 3,      // picture where the matte is high
    KV_VIEW_CUT = 4,       // picture where the matte is low
    KV_VIEW_MATTE = 5,     // matte as grey
    KV_VIEW_KEEP_ALT = 6,  // same rendering as KV_VIEW_KEEP
};

// One brush segment from (x1, y1) to (x2, y2), 8-connected, thickness
// 2 * radius + 1 with rounded ends, clipped to the plane. step 0 means rows of
// width bytes. radius is kept to 0..127. Result 1; a mode outside the four
// marks is refused.
KV_API int kvDrawLine8u(unsigned char* mask, int step, int width, int height, int x1, int y1, int x2, int y2,
                        unsigned int radius, char mode, unsigned char value);

// Fills the 8-connected area under the seed: KEEP, CUT or COMPUTE (mode 0, 1,
// 2) replaces the area of equal class (CUT pixels, KEEP pixels, or every other
// value) around the seed; any other mode only reports the area. rect receives
// x, y, width, height of the changed area (0, 0, width, height for COMPUTE,
// all zero when nothing changed). levelHi, levelLo and spare are not read.
// Results: 1 done, -3 seed outside the plane, -1 out of memory.
KV_API int kvFloodFillAlpha(unsigned char* mask, int step, int width, int height, int seedX, int seedY,
                            unsigned char levelHi, unsigned char levelLo, char mode, int spare, int* rect);

// Box around the pixels still to be computed (neither value1 nor value2; for a
// 16-bit plane neither >= value1 * 128 nor <= value2 * 128), widened by 12
// pixels a side and clipped to the plane; empty (all zero, counts -1) when
// fewer than 24 rows tall. With both count pointers given, counts the pixels
// of the box equal to value1 and to value2. Result 1; a 16-bit plane whose
// address or row step is odd is refused.
KV_API int kvMaskBBox(int is16Bit, const void* plane, int step, int width, int height, int* left, int* boxWidth,
                      int* top, int* boxHeight, int* count1, int* count2, int spare, int value1, int value2);

// Adjusts a matte in place: levels from low..high onto 0..255 (skipped when
// high - low is 255 or high <= low), edge shift by dilation (shift > 0) or
// erosion (shift < 0) with a |shift| square, feather by a box blur (feather
// > 0). onlyComputed 1 restores every user mark afterwards. Result 1.
KV_API int kvScaleAlpha(unsigned char* matte, int step, int width, int height, unsigned char levelHi,
                        unsigned char levelLo, float feather, int edgeShift, int onlyComputed);

// Side of kvShowImageAlpha's checkerboard squares at a view zoom:
// max(3, 8 / zoom) in whole pixels (8 / zoom truncated), 3 for a zoom of 0 or
// below or not a number, at most 2^30. Defined here so that a caller can tell
// whether a new zoom changes the squares without rendering.
static inline int kvCheckerSide(float zoom) {
    const int fewest = 3, most = 1 << 30;
    if (!(zoom > 0.0f)) return fewest;
    const float side = 8.0f / zoom;
    if (!(side > (float)fewest)) return fewest;
    if (side >= (float)most) return most;
    return (int)side;
}

// Renders the view buffer in place from the picture it holds and the mask
// plane in one of the KvViewMode modes (any other mode: nothing changes).
// colour is R, G, B; checkerboard squares of side kvCheckerSide(zoom) follow
// the picture's coordinates through phaseX, phaseY. The mask is never
// written. Result 1.
KV_API int kvShowImageAlpha(unsigned char* view, int viewStep, int width, int height, int phaseX, int phaseY,
                            const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                            float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                            float zoom);

// view = trunc(second * opacity + view * (1 - opacity)) on B, G, R; the fourth
// byte stays. The mask is not read.
KV_API void kvShowKeepBlend(unsigned char* view, int viewStep, int width, int height, const unsigned char* second,
                            int secondStep, const unsigned char* mask, int maskStep, float opacity);

// Lowers the saturation of computed pixels (mask bit 0 clear) by
// strength * a^4 + (1 - strength), a = mask / 255, through an HLS round trip
// of every pixel; the fourth byte stays. Result 1.
KV_API int kvDesaturation(unsigned char* buffer, int step, int width, int height, const unsigned char* mask,
                          int maskStep, float strength);

// The largest factor of kvShowImageAlphaReduced, and the side of its result:
// every block, whole or cut by the edge, gives one pixel.
#define KV_MOST_REDUCTION 64
static inline int kvReducedSide(int side, int factor) { return (side + factor - 1) / factor; }

// The picture's rendering reduced by a whole factor (1 to KV_MOST_REDUCTION)
// in one pass, each row rendered and added into its block while still in
// the cache: each pixel of `reduced` is the mean of a factor x factor block
// of that rendering, byte by byte, rounded to the nearest (halves up); the
// blocks cut by the right or bottom edge average the pixels they have. The
// rendering is the picture after kvShowKeepBlend with keepColour (when
// keepOpacity > 0) and kvDesaturation (when desaturation > 0), then
// kvShowImageAlpha in `mode` with the same arguments; a mode outside
// KvViewMode reduces the picture as it is. The picture, the mask and
// keepColour are only read; `reduced` receives kvReducedSide(width) x
// kvReducedSide(height) pixels. `blocks` (may be null) holds the picture's
// block means at the same factor from kvPictureBlocks: a block whose
// matte is one value throughout then takes its pixel from them in the
// tint view, and in the Keep and Cut views on the checkerboard where that
// value shows only the picture or only the squares (and in the Keep views
// a CUT mark inside one square), without reading the picture; the picture
// as it is copies them. The pixels are the same either way. Result 1.
KV_API int kvShowImageAlphaReduced(const unsigned char* picture, int pictureStep, int width, int height, int phaseX,
                                   int phaseY, const unsigned char* mask, int maskStep, unsigned char levelHi,
                                   unsigned char levelLo, float feather, int edgeShift, int mode,
                                   const unsigned char* colour, bool checkerboard, float zoom,
                                   const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                                   float desaturation, int factor, unsigned char* reduced, int reducedStep,
                                   const unsigned char* blocks, int blocksStep);

// The picture's block means for kvShowImageAlphaReduced at a factor (1 to
// KV_MOST_REDUCTION): for each block, side by side, three pixels: the mean
// of the picture's block, of the block darkened to 7/8 as the tint view
// darkens it, and of that with the tint's addition of 85 to every colour
// byte (saturating at 255), each rounded as the reduced render rounds, the
// fourth byte of each the mean of the picture's own; then, as 16-bit
// counts for blue, green and red, the block's bytes at or above the dark
// checkerboard grey (160), and those at the light one (255).
// `blocks` receives kvReducedSide(height) rows of kvReducedSide(width)
// blocks; the means of a box of whole blocks start at its first block's.
// Result 1.
#define KV_PICTURE_BLOCK_BYTES 24
KV_API int kvPictureBlocks(const unsigned char* picture, int pictureStep, int width, int height, int factor,
                           unsigned char* blocks, int blocksStep);
