// Colour-driven marking of the mask (dual-colour brush, colour-range brush,
// band from the marks backup), local recompute around brush strokes, and the
// preview compositions of the cut-out over a background or a second layer.
//
// Picture and layer buffers hold 4-byte pixels B, G, R, A; reference and
// anchor colours are 3 bytes R, G, B. Mask bytes: 255 KEEP, 1 CUT,
// 126 COMPUTE, bit 0 set = marked by the user, bit 0 clear = computed alpha.
//
// Nothing throws out of these functions. A failed allocation returns
// KV_ERR_OUT_OF_MEMORY (-1); an unusable argument (a null plane of non-zero
// size, a step shorter than a row, a rectangle outside the planes) or any
// other failure returns KV_ERR_FAILURE (-6) with a line in the engine's trace
// text and, where the check comes first, nothing changed.
#pragma once
#include "kv_compute.h"
#include "kv_export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

// Dual-colour brush over one stroke segment (x1, y1)-(x2, y2) of thickness
// 2 * radius + 1, in the frame of the record's planes (width x height). Each
// stroke pixel gets the estimate t of how far its colour lies from
// bgRefColour towards fgRefColour (0..255); where t is the minimum or the
// maximum of its 3 x 3 neighbourhood the trimap takes t | 1, a user mark.
// An end point outside the planes changes nothing. Result 1.
KV_API int kvHairSelect(KVPSStructMsk2* rec, int x1, int y1, int x2, int y2, int radius);

// Colour-range brush over one stroke segment: every unmarked pixel under the
// stroke whose colour lies strictly closer than tolerance to the anchor
// (R, G, B) becomes KEEP (keep true) or CUT. User marks are never changed; a
// tolerance of 0 or less marks nothing. Result 1.
KV_API int kvColorRangeSelect(KVPSStructMsk2* rec, int x1, int y1, int x2, int y2, int radius,
                              const unsigned char* anchor, int tolerance, bool keep);

// Turns the opaque area of the marks backup (bytes 254, 255) inside the
// rectangle bandX, bandY, bandWidth, bandHeight into a trimap: 254 inside,
// 0 outside, 126 on a band of about bandWidthPixels along its edge, the
// backup's user marks put back. The rectangle must lie inside the planes
// (width x height). Result 1.
KV_API int kvGrabCutEdgeGen(KVPSStructMsk2* rec, int bandWidthPixels);

// Recomputes alpha around strokes drawn (255) into the marks backup over the
// record's region: the region grows like the compute's, user marks within
// 1.2 * brushSize of a stroke are released, a compute phase runs over the
// region (smoothing passed to it), and every other mark comes back. The
// backup is left holding the prepared marks and regionMode is set to 4.
// Results: 1 done; -6 failure with a text in the trace; an int code raised
// by the phase (such as 102) unchanged.
KV_API int kvSmartPaintAlphaSmooth(KVPSStructMsk2* rec, int brushSize, float smoothing);

// Blends the picture over a background fitted inside it (scaled down, or up
// until one side fits, unless it is smaller on both axes) and centred; the
// matte, levelled by levelHi/levelLo as kvScaleAlpha does, weights the
// picture. Records the picture's centre for kvShowImageComposition. Steps of
// 0 mean rows of width * 4 (picture, background) and width (matte).
// Result 0 when done; -6 for an empty background or unusable argument, -1
// when memory runs out; the picture is then unchanged.
KV_API int kvLoadBackground(unsigned char* picture, int pictureStep, int width, int height, const unsigned char* matte,
                            int matteStep, unsigned char levelHi, unsigned char levelLo,
                            const unsigned char* background, int backgroundStep, int backgroundWidth,
                            int backgroundHeight);

// Blends the picture over a layer of the picture's size, rotated by angle
// degrees (counter-clockwise) and scaled about its centre, its centre placed
// at (offsetX, offsetY) from the centre recorded by the last
// kvLoadBackground. Only where the turned layer's fourth byte is not 0. The
// spare arguments are not read. Failures leave the picture unchanged and a
// line in the trace text.
KV_API void kvShowImageComposition(unsigned char* picture, int pictureStep, int width, int height,
                                   const unsigned char* matte, int matteStep, unsigned char levelHi,
                                   unsigned char levelLo, const unsigned char* layer, int layerStep, int spare1,
                                   int spare2, int offsetX, int offsetY, double angle, double scale);
