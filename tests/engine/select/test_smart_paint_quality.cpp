#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "compute/compute_entry.h"
#include "kv_select.h"
#include "support/mask_record.h"
#include "tools/synth/synthetic_composite.h"

namespace {

// A user who painted hard KEEP and CUT over a soft edge, then brushed along
// the inside of that edge with the smart brush: the brushed neighbourhood
// is recomputed by the real compute phase and comes out close to the true
// alpha, while every mark away from the brush stays exactly as painted.
TEST(SmartPaintQuality, BrushedEdgeRecomputedAndFarMarksKept) {
    using namespace kvsynth;
    const int W = 160, H = 120, band = 4;
    const Composite c = makeComposite(Scene::SoftEdge, W, H, band, 2024);

    std::vector<uint8_t> trimap(c.trimap), backup(size_t(W) * H, 0);
    for (size_t i = 0; i < trimap.size(); ++i)
        if (trimap[i] == kCompute) trimap[i] = c.alpha[i] >= 128 ? kKeep : kCut;
    // The stroke: KEEP pixels next to the soft band.
    auto at = [&](int x, int y) { return size_t(y) * W + x; };
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x)
            if (c.trimap[at(x, y)] == kKeep &&
                (c.trimap[at(x - 1, y)] == kCompute || c.trimap[at(x + 1, y)] == kCompute ||
                 c.trimap[at(x, y - 1)] == kCompute || c.trimap[at(x, y + 1)] == kCompute))
                backup[at(x, y)] = 255;
    const std::vector<uint8_t> painted = trimap;
    const double hardError = scoreAlpha(c, painted.data(), W).meanAbs;

    std::vector<uint8_t> image(c.bgra);
    KVPSStructMsk2 rec = kvtest::packedRecord(W, H, image.data(), trimap.data(), backup.data());
    decimationFactor = kEntryDecimationFactor;
    const std::vector<uint8_t> strokes = backup;
    const int brush = 2 * band + 4;  // k = 14: reaches across the band
    ASSERT_EQ(kvSmartPaintAlphaSmooth(&rec, brush, 0.0f), 1);

    const AlphaScore s = scoreAlpha(c, trimap.data(), W);
    EXPECT_LT(s.meanAbs, 8.0) << hardError;
    EXPECT_LT(s.meanAbs, hardError * 0.5);

    // Marks outside the brushed window are exactly as painted.
    const int k = int(float(brush) * 1.2f);
    int kept = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool near = false;
            for (int yy = std::max(0, y - k); yy <= std::min(H - 1, y + k) && !near; ++yy)
                for (int xx = std::max(0, x - k); xx <= std::min(W - 1, x + k) && !near; ++xx)
                    near = strokes[at(xx, yy)] != 0;
            if (near && strokes[at(x, y)] == 0) {
                EXPECT_EQ(trimap[at(x, y)] & 1, 0) << x << "," << y;  // released: computed now
                continue;
            }
            ASSERT_EQ(trimap[at(x, y)], painted[at(x, y)]) << x << "," << y;
            ++kept;
        }
    EXPECT_GT(kept, 0);
}

}  // namespace
