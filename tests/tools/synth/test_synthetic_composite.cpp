/*
 * Checks that the generated pictures agree with their own ground truth, that one seed gives one
 * picture, and that the scoring functions separate the truth from a wrong answer. The tests build
 * their own composites and share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "synth/synthetic_composite.h"

namespace {

using kvsynth::Scene;

TEST(SyntheticComposite, EveryScenePicturesItsTruthAndMarksOnlyCertainPixels) {
    const Scene scenes[] = {Scene::SoftEdge, Scene::Hair, Scene::TwoColour, Scene::WideBand, Scene::CloseColours};
    for (Scene s : scenes) {
        SCOPED_TRACE(kvsynth::sceneName(s));
        const auto c = kvsynth::makeComposite(s, 120, 90, 3, 7);
        int keep = 0, cut = 0, unknown = 0;
        for (size_t i = 0; i < c.alpha.size(); ++i) {
            const float a = c.alpha[i] / 255.0f;
            for (int k = 0; k < 3; ++k) {
                // fg and bg hold three values a pixel and bgra four, hence the two strides. One
                // level of tolerance is left because bgra stores whole bytes while the blend is
                // computed in float.
                const float expected = a * c.fg[i * 3 + k] + (1 - a) * c.bg[i * 3 + k];
                ASSERT_NEAR(c.bgra[i * 4 + k], expected, 1.0f);
            }
            if (c.trimap[i] == kvsynth::kKeep) {
                ++keep;
                ASSERT_EQ(c.alpha[i], 255);
            } else if (c.trimap[i] == kvsynth::kCut) {
                ++cut;
                ASSERT_EQ(c.alpha[i], 0);
            } else {
                ++unknown;
            }
        }
        // A trimap lacking one of the kinds would pass the loop without testing that branch.
        EXPECT_GT(keep, 0);
        EXPECT_GT(cut, 0);
        EXPECT_GT(unknown, 0);
    }
}

TEST(SyntheticComposite, SameSeedSamePicture) {
    const auto a = kvsynth::makeComposite(Scene::Hair, 64, 64, 2, 11);
    const auto b = kvsynth::makeComposite(Scene::Hair, 64, 64, 2, 11);
    EXPECT_EQ(a.bgra, b.bgra);
    EXPECT_EQ(a.trimap, b.trimap);
}

TEST(SyntheticComposite, ScoresOfTheTruthAreZeroAndOfAFlatGuessAreNot) {
    const auto c = kvsynth::makeComposite(Scene::SoftEdge, 80, 60, 3, 1);
    const auto perfect = kvsynth::scoreAlpha(c, c.alpha.data(), c.width);
    EXPECT_EQ(perfect.sad, 0.0);
    EXPECT_EQ(perfect.mse, 0.0);
    EXPECT_GT(perfect.unknownCount, 0);
    std::vector<uint8_t> flat(c.alpha.size(), 128);
    const auto bad = kvsynth::scoreAlpha(c, flat.data(), c.width);
    EXPECT_GT(bad.mse, 0.01);
    EXPECT_GT(bad.meanAbs, 20.0);
    EXPECT_EQ(kvsynth::meanForegroundError(c, c.fg.data(), 3, c.width * 3), 0.0);
    // At partly covered pixels the picture still has background mixed in, so it must score worse
    // than the true foreground.
    EXPECT_GT(kvsynth::meanForegroundError(c, c.bgra.data(), 4, c.width * 4), 1.0);
    EXPECT_TRUE(kvsynth::marksKept(c, c.trimap.data(), c.width));
    EXPECT_EQ(kvsynth::oddComputedBytes(c, flat.data(), c.width), 0);
}

}  // namespace
