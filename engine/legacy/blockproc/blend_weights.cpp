/*
 * Builds the cross-fade ramps for block overlaps: one by summing a Blackman window, the other as a
 * straight line.
 */
#include "legacy/blockproc/blend_weights.h"

#include <algorithm>

#include "platform/primitives/window_32f.h"

namespace kvlegacy {

std::vector<float> makeBlendWeights(int n, float alpha) {
    // The short ramps are fixed decimal constants, not fractions.
    switch (n) {
    case 1: return {0.5f};
    case 2: return {0.33333f, 0.66667f};
    case 3: return {0.25f, 0.5f, 0.75f};
    default: break;
    }
    if (n <= 0) return {1.0f};
    std::vector<float> w(size_t(n), 1.0f);
    kvp::winBlackman32fInPlace(w.data(), n, alpha);
    kvp::subC32fInPlace(w[0], w.data(), n);
    float sum = 0.0f;
    // The running sum never falls, as negatives count as 0: 0, d, d, 0 gives 0, d, 2d, 2d, scaled
    // to 0, 0.5, 1, 1.
    for (float& v : w) {
        sum += std::max(0.0f, v);
        v = sum;
    }
    const float first = w[0], span = w[size_t(n) - 1] - w[0];
    for (float& v : w) v = (v - first) / span;
    return w;
}

void makeLinearWeights(int n, float* weights) {
    const float step = 1.0f / float(n + 1);
    for (int j = 0; j < n; ++j) weights[j] = float(j + 1) * step;
    // For n = 0 this is the only entry, giving the newer data full weight.
    weights[std::max(n, 0)] = 1.0f;
}

}  // namespace kvlegacy
