// Guided 2x up-sampling of 8-bit planes: coarse pixels go to the even fine
// positions, the other positions become means of four neighbours weighted by
// how close the guide colours are to those at the new pixel.
#pragma once

#include <cstdint>

#include "core/img.h"

// Range weights for a summed guide difference d = 0..255:
// 255 * exp(-(d / sigma) * 0.5) truncated, with 1 wherever that is below 1.4.
void upsampleWeightTable(float sigma, uint8_t table[256]);

// coarse[i] is brought into fine[i] (i < count, 1..4) steered by guideCount
// (0..4) fine-level guide planes, each covering at least twice the work size.
// Returns 1, or 0 without touching anything for a count or guideCount out of
// range, a sigma that is not positive, or planes too small for the work
// size. Fine pixels the passes do not reach keep their values.
int CUpSampleKV2X(const IMG<uchar, 1>* const* coarse, IMG<uchar, 1>* const* fine, int count,
                  const IMG<uchar, 1>* const* guide, int guideCount, float sigma);
