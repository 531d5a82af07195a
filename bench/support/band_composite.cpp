/*
 * Renders the hair scene again with a larger radius until enough trimap pixels are marked for
 * computing, and returns the last try even if it falls short.
 */
#include "support/band_composite.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

double computeShare(const kvsynth::Composite& c) {
    size_t n = 0;
    for (uint8_t v : c.trimap) n += v == kvsynth::kCompute;
    return double(n) / double(c.trimap.size());
}

kvsynth::Composite hairCompositeWithWideBand(int width, int height) {
    kvsynth::Composite c;
    int radius = std::max(4, std::min(width, height) / 60);
    for (int attempt = 0; attempt < 6; ++attempt) {
        c = kvsynth::makeComposite(kvsynth::Scene::Hair, width, height, radius, 5);
        if (computeShare(c) >= 0.10) break;
        // For 1920 x 1080 the radii tried are 18, 29, 47, 76, 122 and 196.
        radius = int(radius * 1.6) + 1;
    }
    return c;
}
