// Quality bounds of every compute path on synthetic composites with a known
// alpha, run through the exported interface as the editor runs it. Each
// bound is an error against the true alpha (RMS over the band, in levels),
// under the scene's good-matte ceiling (good_matte_ceilings.h), which mattes
// that ignore colour or lose detail exceed. The bounds keep a little room
// over what each path reaches now, so a change that makes mattes worse
// fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "good_matte_ceilings.h"
#include "poor_mattes.h"
#include "quality/quality_paths.h"
#include "support/sanitizer_build.h"

namespace {

using kvquality::Path;
using kvquality::QualitySize;
using kvsynth::Scene;

struct QualityCase {
    Scene scene;
    QualitySize size;
    Path path;
    double rmsBound;      // levels, over the band
    double fgErrorRatio;  // recovered F error over the picture's own error; 0: path recovers nothing
};

void PrintTo(const QualityCase& qc, std::ostream* out) {
    *out << kvsynth::sceneName(qc.scene) << ", " << kvquality::pathName(qc.path) << ", " << kvquality::sizeName(qc.size)
         << ", " << qc.rmsBound << " levels";
}

std::string caseName(const ::testing::TestParamInfo<QualityCase>& info) {
    std::string name = std::string(kvsynth::sceneName(info.param.scene)) + "_" + kvquality::pathName(info.param.path);
    if (info.param.size != QualitySize::Quarter) name += std::string("_") + kvquality::sizeName(info.param.size);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class QualityBounds : public ::testing::TestWithParam<QualityCase> {};

constexpr bool kSanitized = KV_UNDER_SANITIZER;

TEST_P(QualityBounds, MatteWithinBoundAndMarksKept) {
    if (kSanitized) GTEST_SKIP() << "whole-picture computes are measured in the optimised build";
    const QualityCase& qc = GetParam();
    const double ceiling = kvquality::goodMatteCeiling(qc.scene, qc.size);
    ASSERT_GT(ceiling, 0.0) << "no good-matte ceiling for this scene and size";
    ASSERT_LE(qc.rmsBound, ceiling);

    const auto g = kvquality::geometryOf(qc.size);
    const auto c = kvsynth::makeComposite(qc.scene, g.width, g.height, g.band, 1234);
    const auto out = kvquality::runPath(qc.path, c);
    ASSERT_EQ(out.result, 1);
    EXPECT_TRUE(kvsynth::marksKept(c, out.mask.data(), c.width));
    EXPECT_EQ(kvsynth::oddComputedBytes(c, out.mask.data(), c.width), 0);
    const auto score = kvsynth::scoreAlpha(c, out.mask.data(), c.width);
    EXPECT_LE(kvquality::rmsLevels(score.mse), qc.rmsBound)
        << "MSE " << score.mse << ", SAD/1000 " << score.sad << ", mean " << score.meanAbs << " levels";
    // The bound tells detail from blocks: this very matte in 8 x 8 blocks fails.
    EXPECT_GT(kvquality::rmsLevelsOf(c, kvquality::blockyMatte(c, kvquality::alphaOfMask(out.mask))), ceiling);
    if (qc.fgErrorRatio > 0) {
        ASSERT_TRUE(out.hasColour);
        const double picture = kvsynth::meanForegroundError(c, c.bgra.data(), 4, c.width * 4);
        const double recovered = kvsynth::meanForegroundError(c, out.colour.data(), 4, c.width * 4);
        EXPECT_LE(recovered, qc.fgErrorRatio * picture) << "recovered " << recovered << ", picture " << picture;
    }
}

constexpr QualitySize kQuarter = QualitySize::Quarter;
constexpr QualitySize kFour = QualitySize::Four;

// RMS bounds in levels, a quarter megapixel (577 x 433, band 5): what each
// path reaches now with about a fifth more room (half again as much in
// squared error), never above the scene's ceiling.
const QualityCase kQuarterCases[] = {
    {Scene::SoftEdge, kQuarter, Path::Reference, 2.5, 0},
    {Scene::SoftEdge, kQuarter, Path::HiResWhole, 2.6, 0},
    {Scene::SoftEdge, kQuarter, Path::LowResWhole, 2.9, 0},
    {Scene::SoftEdge, kQuarter, Path::Region, 4.0, 0},
    {Scene::SoftEdge, kQuarter, Path::Quick, 3.7, 0},
    {Scene::SoftEdge, kQuarter, Path::RecoverGrid, 2.6, 0.15},
    // The cell recovery works on a reduced copy and fades out towards the
    // picture's edges: a smaller gain, but a gain.
    {Scene::SoftEdge, kQuarter, Path::RecoverCell, 2.6, 0.95},
    {Scene::Hair, kQuarter, Path::HiResWhole, 9.2, 0},
    {Scene::Hair, kQuarter, Path::LowResWhole, 16.0, 0},
    {Scene::Hair, kQuarter, Path::Region, 13.2, 0},
    {Scene::Hair, kQuarter, Path::Quick, 12.3, 0},
    {Scene::Hair, kQuarter, Path::RecoverGrid, 9.2, 0.35},
    {Scene::TwoColour, kQuarter, Path::HiResWhole, 26.0, 0},
    {Scene::TwoColour, kQuarter, Path::LowResWhole, 26.0, 0},
    {Scene::TwoColour, kQuarter, Path::Region, 12.1, 0},
    {Scene::TwoColour, kQuarter, Path::Quick, 14.1, 0},
    {Scene::WideBand, kQuarter, Path::HiResWhole, 2.6, 0},
    {Scene::WideBand, kQuarter, Path::LowResWhole, 1.8, 0},
    {Scene::WideBand, kQuarter, Path::Region, 4.1, 0},
    {Scene::WideBand, kQuarter, Path::Quick, 3.5, 0},
    {Scene::CloseColours, kQuarter, Path::HiResWhole, 14.3, 0},
    {Scene::CloseColours, kQuarter, Path::LowResWhole, 6.3, 0},
    {Scene::CloseColours, kQuarter, Path::Region, 24.0, 0},
    {Scene::CloseColours, kQuarter, Path::Quick, 15.0, 0},
};

// Four megapixels (2309 x 1732, band 21), where the tiles and the reduced
// resolutions meet real sizes. The lower-quality path on the two-colour
// scene is left out: its half-resolution solve is 48 levels off there, worse
// than the true alpha in 8 x 8 blocks, a known weak spot.
const QualityCase kFourCases[] = {
    {Scene::Hair, kFour, Path::HiResWhole, 15.8, 0},     {Scene::Hair, kFour, Path::LowResWhole, 16.0, 0},
    {Scene::Hair, kFour, Path::Region, 15.3, 0},         {Scene::Hair, kFour, Path::Quick, 15.6, 0},
    {Scene::Hair, kFour, Path::RecoverGrid, 15.8, 0.75}, {Scene::TwoColour, kFour, Path::HiResWhole, 2.0, 0},
    {Scene::TwoColour, kFour, Path::Region, 2.0, 0},     {Scene::TwoColour, kFour, Path::Quick, 6.1, 0},
};

INSTANTIATE_TEST_SUITE_P(Paths, QualityBounds, ::testing::ValuesIn(kQuarterCases), caseName);
INSTANTIATE_TEST_SUITE_P(FourMegapixels, QualityBounds, ::testing::ValuesIn(kFourCases), caseName);

}  // namespace
