// Weights of the newer block's data across an overlap of n samples, counted
// from the side of the older data.
#pragma once
#include <vector>

namespace kvlegacy {

// Blackman-shaped ramp from 0 to 1; n <= 0 gives the single weight 1.
std::vector<float> makeBlendWeights(int n, float alpha);
// Linear ramp (j + 1) / (n + 1) for j < n, then weights[n] = 1; weights needs
// n + 1 entries.
void makeLinearWeights(int n, float* weights);

}  // namespace kvlegacy
