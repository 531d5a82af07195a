// Synthetic hair pictures for the compute and recovery benchmarks.
#pragma once

#include <map>
#include <memory>

#include "synth/synthetic_composite.h"

// Share of the picture's pixels marked COMPUTE.
double computeShare(const kvsynth::Composite& c);

// A hair composite whose band radius grows until the unknown pixels make up
// at least a tenth of the picture (six tries at most).
kvsynth::Composite hairCompositeWithWideBand(int width, int height);

// One fixture per picture size, made once by make(width, height) and kept
// for the whole run.
template <typename Fixture, typename Make>
const Fixture& fixturePerSize(int width, int height, Make make) {
    static std::map<long, std::unique_ptr<Fixture>> cache;
    const long key = long(width) * 100000 + height;
    auto it = cache.find(key);
    if (it != cache.end()) return *it->second;
    return *cache.emplace(key, std::make_unique<Fixture>(make(width, height))).first->second;
}
