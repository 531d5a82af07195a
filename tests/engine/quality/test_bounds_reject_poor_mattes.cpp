// The good-matte ceilings catch poor mattes: one that ignores the picture's
// colours (half alpha, a ramp across the band, a blurred step at the band's
// middle) or one that loses detail (the true alpha in 8 x 8 blocks) is
// further from the truth than any ceiling lets a compute path be.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "good_matte_ceilings.h"
#include "poor_mattes.h"
#include "support/sanitizer_build.h"

namespace {

using kvquality::Ceiling;
using kvquality::QualitySize;
using kvsynth::Scene;

constexpr bool kSanitized = KV_UNDER_SANITIZER;

std::string ceilingName(const ::testing::TestParamInfo<Ceiling>& info) {
    std::string name = std::string(kvsynth::sceneName(info.param.scene)) + "_" + kvquality::sizeName(info.param.size);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class PoorMattes : public ::testing::TestWithParam<Ceiling> {};

TEST_P(PoorMattes, FailTheCeiling) {
    const Ceiling& ceiling = GetParam();
    if (kSanitized && ceiling.size == QualitySize::Four)
        GTEST_SKIP() << "4-megapixel scenes run in the optimised build";
    const auto g = kvquality::geometryOf(ceiling.size);
    const auto c = kvsynth::makeComposite(ceiling.scene, g.width, g.height, g.band, 1234);

    EXPECT_GT(kvquality::rmsLevelsOf(c, kvquality::constantHalfMatte(c)), ceiling.levels) << "half alpha";
    EXPECT_GT(kvquality::rmsLevelsOf(c, kvquality::distanceRampMatte(c)), ceiling.levels) << "distance ramp";
    EXPECT_GT(kvquality::rmsLevelsOf(c, kvquality::blockyMatte(c, c.alpha)), ceiling.levels)
        << "true alpha in 8 x 8 blocks";
    // The other scenes' alpha is the band's own geometry under the very blur
    // this matte applies, so only these two can tell it from a good one.
    if (ceiling.scene == Scene::Hair || ceiling.scene == Scene::WideBand) {
        EXPECT_GT(kvquality::rmsLevelsOf(c, kvquality::blurredStepMatte(c)), ceiling.levels) << "blurred step";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PoorMattes, ::testing::ValuesIn(kvquality::kCeilings), ceilingName);

}  // namespace
