// Guided 2x up-sampling of float planes: coarse pixels go to the even fine
// positions, the cell centres and then the edge pixels become means of four
// neighbours weighted by a piecewise-linear approximation of
// exp(-d / (2 sigma)) of the summed guide distance d.
#pragma once

#include "core/img.h"

// The 13 levels and weights of the range table for sigma.
constexpr int kFloatUpsampleLevels = 13;
struct FloatUpsampleTable {
    float level[kFloatUpsampleLevels];
    float value[kFloatUpsampleLevels];
};
FloatUpsampleTable floatUpsampleTable(float sigma);
// The weight of a guide distance: linear between the two levels around it;
// the last weight from the last level on.
float floatUpsampleWeight(const FloatUpsampleTable& table, float distance);

// coarse[i] into fine[i] (i < count, 0..4) steered by guideCount (1..4)
// fine-level guides. The work size is the smallest half of every fine plane
// and guide, clipped to every coarse plane. Returns 1, or 0 with nothing
// written for counts out of range, a missing plane or a sigma that is not
// positive. Fine pixels no phase reaches keep their values: the odd columns
// of row 0, the odd rows of column 0, row 2H - 1, column 2W - 1 and beyond.
// Throws 102/103 from its work images.
int CUpSampleKV2X(IMG<float, 1>** coarse, IMG<float, 1>** fine, int count, IMG<float, 1>** guide, int guideCount,
                  float sigma);
