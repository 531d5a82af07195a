// Levels, edge shift and feather of a matte plane, in place. Raises
// failures; kvScaleAlpha turns them into result codes. The preview renderer
// and the compositions run it on private copies of the matte.
#pragma once
#include <cstdint>

namespace kvtools {

struct MatteAdjust {
    uint8_t levelHigh = 255;
    uint8_t levelLow = 0;
    float feather = 0.0f;
    int edgeShift = 0;
};

// The levels step is skipped when high - low is 255 (identity) or when high
// does not exceed low (no range to stretch).
bool levelsApply(const MatteAdjust& a);
// True when the adjustment changes nothing at all.
bool isIdentity(const MatteAdjust& a);
// Gain of the levels step, in 1/32 units: min(255, 8160 / (high - low)).
int levelsGain(uint8_t high, uint8_t low);
// Half side k of the feather's box window; 0 when there is no feather.
// Raises BadArgument for an infinite or NaN feather.
void requireFiniteFeather(float feather);

int featherRadius(const MatteAdjust& a, int width, int height, bool onlyComputed);

// Row-parallel copy of a matte plane.
void copyMatte(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height);

void scaleAlphaPlane(uint8_t* matte, int step, int width, int height, const MatteAdjust& a, bool onlyComputed);

}  // namespace kvtools
