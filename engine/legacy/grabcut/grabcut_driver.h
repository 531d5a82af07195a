// The GrabCut pyramid compute driver: the band rectangle of a record is
// segmented by GrabCut at a reduced pyramid level and brought back to full
// size by the guided 2x upsampling, which softens it along colour edges.
// The session lives in the record's `reserved` slot between calls.
#pragma once

#include "core/img.h"
#include "kv_compute.h"
#include "legacy/grabcut/grabcut_session.h"

// Result when the band is not in the picture, a plane is missing, or its
// longer side is outside 101 .. 3199 pixels (no pyramid level fits).
constexpr int kGrabCutBandRefused = -2;

// The pyramid level the segmentation runs on for a band whose longer side
// is `longest`; -1 outside 101 .. 3199.
int grabCutLevel(int longest);

// 1; e - 1000 for an int e; -1 out of memory; -1000 any other failure;
// kGrabCutBandRefused. On failure the band holds again its entry bytes. The
// kick counter is disarmed on every return.
int computeAlphaGrabCutPyramid(KVPSStructMsk2* rec, int mode);
// The level step; 1, or 0 with nothing done for a band no level fits.
int grabCutPyramidLevel(GIMG<uchar>* const planes[3], GIMG<uchar>* hard, GIMG<uchar>* band, GrabCutSession** slot,
                        int mode);
GrabCutSession* newGrabCutSession(int width, int height);
// Deletes the session and turns the band into marks: 0/1 -> 1, 254/255 ->
// 255, other bytes lose bit 0; written into the trimap and the backup.
void finishGrabCutAlpha(KVPSStructMsk2* rec);
// The finishing rule of one byte.
uchar finishedGrabCutByte(uchar c);
