/*
 * Builds the sparse least-squares system that splits each colour into F and B. With N pixels, rows
 * 0..N-1 tie F to the colour, the next N tie B, the next N state the blend, and then come 4N
 * smoothness rows for F and 4N for B. The matrix depends on alpha alone, so one matrix serves all
 * channels; rightHandSide() must keep the same row order and weights.
 */
#include "legacy/fbsolve/fb_colour_system.h"

#include <cmath>

namespace fbsolve {
namespace {

constexpr float kPartialLow = 0.01f;
constexpr float kPartialHigh = 0.99f;
constexpr float kSmoothFloor = 0.003f;
constexpr float kHardWeight = 100.0f;
constexpr float kSoftWeight = 0.03f;
constexpr float kOppositeWeight = 0.01f;
constexpr float kSoftForegroundFrom = 0.7f;
constexpr float kSoftBackgroundBelow = 0.3f;
// The colour enters the data rows only beyond these (compared in double).
constexpr double kColourForegroundAbove = 0.1;
constexpr double kColourBackgroundBelow = 0.9;

using Entry = Eigen::Triplet<float, int>;

// Leaving out the one-pixel rim keeps all four neighbours, including up-right, inside the cell.
bool isInterior(const CellAlpha& a, int x, int y) { return x >= 1 && x <= a.w - 2 && y >= 1 && y <= a.h - 2; }

// The smoothness rows of one block (F: offset 0, B: offset N): a weighted
// difference across each active pair, a stored 0 elsewhere.
void smoothnessRows(const CellAlpha& a, int firstRow, int columnOffset, bool foreground, std::vector<Entry>& out) {
    const int n = a.w * a.h;
    for (int k = 0; k < kDirections; ++k)
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                const int p = y * a.w + x;
                // Each direction has its own run of n rows: with n = 50, direction 2 and pixel 13
                // use firstRow + 113.
                const int row = firstRow + k * n + p;
                const int qx = x + kDirectionDx[k], qy = y + kDirectionDy[k];
                // The interior test comes first so that the neighbour is read only when it exists.
                const bool active = isInterior(a, x, y) && (isPartial(a.at(x, y)) || isPartial(a.at(qx, qy)));
                if (!active) {
                    out.emplace_back(row, columnOffset, 0.0f);
                    continue;
                }
                const float alpha = a.at(x, y);
                const float d = alpha - a.at(qx, qy);
                // The weight grows with the alpha step, and the small extra term still links
                // pixels of equal alpha. For alpha 0.75 beside 0.5, F gets 0.5 + 0.003 * 0.25 =
                // 0.50075 and B gets 0.50225.
                const float s = std::sqrt(std::fabs(d)) + kSmoothFloor * (foreground ? 1.0f - alpha : alpha);
                const int q = qy * a.w + qx;
                out.emplace_back(row, columnOffset + p, s);
                out.emplace_back(row, columnOffset + q, -s);
            }
}

}  // namespace

bool isPartial(float alpha) { return alpha >= kPartialLow && alpha <= kPartialHigh; }

// Alpha 1 gives 100 + 0.03 = 100.03, 0.8 gives 0.024, 0.5 gives 0 and 0 gives 0.01. In the middle
// range F is thus set by the blend and smoothness rows alone.
float foregroundWeight(float a) {
    return kHardWeight * float(a > kPartialHigh) + kSoftWeight * a * float(a > kSoftForegroundFrom) +
           kOppositeWeight * float(a < kPartialLow);
}

// Mirror image of foregroundWeight(): alpha 0 gives 100.03, 0.2 gives 0.024 and 1 gives 0.01.
float backgroundWeight(float a) {
    return kHardWeight * float(a < kPartialLow) + kSoftWeight * (1.0f - a) * float(a < kSoftBackgroundBelow) +
           kOppositeWeight * float(a > kPartialHigh);
}

SparseRows systemMatrix(const CellAlpha& a) {
    const int n = a.w * a.h;
    std::vector<Entry> entries;
    // Upper bound per pixel: 4 data entries plus 8 smoothness rows of at most 2 entries.
    entries.reserve(size_t(n) * 20);
    for (int p = 0; p < n; ++p) {
        const float alpha = a.a[size_t(p)];
        entries.emplace_back(p, p, foregroundWeight(alpha));
        entries.emplace_back(n + p, n + p, backgroundWeight(alpha));
        entries.emplace_back(2 * n + p, p, alpha);
        entries.emplace_back(2 * n + p, n + p, 1.0f - alpha);
    }
    smoothnessRows(a, 3 * n, 0, true, entries);
    smoothnessRows(a, 7 * n, n, false, entries);
    SparseRows m(11 * n, 2 * n);
    m.setFromTriplets(entries.begin(), entries.end());
    return m;
}

std::vector<float> rightHandSide(const CellAlpha& a, const std::vector<float>& colour) {
    const int n = a.w * a.h;
    std::vector<float> b(size_t(11) * n, 0.0f);
    for (int p = 0; p < n; ++p) {
        const float alpha = a.a[size_t(p)];
        const float c = colour[size_t(p)];
        // At alpha 0 the matrix still has weight 0.01 for F while the target is 0, so F is drawn
        // weakly towards 0 instead of the background colour.
        b[size_t(p)] = double(alpha) > kColourForegroundAbove ? foregroundWeight(alpha) * c : 0.0f;
        b[size_t(n + p)] = double(alpha) < kColourBackgroundBelow ? backgroundWeight(alpha) * c : 0.0f;
        // Blend rows carry the full colour. All rows from 3n on stay 0, asking for no difference
        // between neighbours.
        b[size_t(2 * n + p)] = c;
    }
    return b;
}

}  // namespace fbsolve
