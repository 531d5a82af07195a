// The alpha levels of the closed-form variants and of the earlier planar
// mask computation: a stretch of lo..hi onto 0..255 and the known mask that
// follows from the stretched bytes.
#pragma once

#include "core/img.h"

// 255 * 64: the stretch factor is this over hi - lo, capped at 255, in 64ths.
constexpr int kLevelsStretchNumerator = 16320;
constexpr int kLevelsStretchScale = 6;

// The factor in 64ths for a level difference (raised to 1 when smaller).
int levelsStretchFactor(int difference);
// In place over the region: (v - lo) * factor / 64, rounded halves to even
// and saturated; nothing when hi - lo is 255 or more. lo is clamped to 0..255.
void stretchLevels(IMG<uchar, 1>& img, int lo, int hi);
// known = 255 where alpha <= low or alpha >= high, else 0, over the region of
// `known` (alpha's region must be at least as large).
void markKnownLevels(const IMG<uchar, 1>& alpha, IMG<uchar, 1>& known, int low, int high);

// The sharpening gain factor v of a strength: 64 * strength truncated, at
// most 255; 0 for a strength at or below 0.
uchar sharpenGainFactor(float strength);
