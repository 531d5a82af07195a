// Synthetic hair pictures for the compute and recovery benchmarks.
#pragma once

#include "synth/synthetic_composite.h"

// Share of the picture's pixels marked COMPUTE.
double computeShare(const kvsynth::Composite& c);

// A hair composite whose band radius grows until the unknown pixels make up
// at least a tenth of the picture (six tries at most).
kvsynth::Composite hairCompositeWithWideBand(int width, int height);
