// Quality bounds of every compute path on 0.25-megapixel synthetic
// composites, run through the exported interface as the editor runs it. The
// bounds are what the engine reaches now with a little room, so a change
// that makes mattes worse fails here.
#include <gtest/gtest.h>

#include <string>

#include "quality/quality_paths.h"

namespace {

using kvquality::Path;
using kvsynth::Scene;

struct QualityCase {
    Scene scene;
    Path path;
    double mseBound;      // alpha in 0..1, over the band
    double fgErrorRatio;  // recovered F error over the picture's own error; 0: path recovers nothing
};

std::string caseName(const ::testing::TestParamInfo<QualityCase>& info) {
    std::string name = std::string(kvsynth::sceneName(info.param.scene)) + "_" + kvquality::pathName(info.param.path);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class QualityBounds : public ::testing::TestWithParam<QualityCase> {};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A 4:3 picture of a quarter megapixel with a band of about 6 pixels.
constexpr int kWidth = 577;
constexpr int kHeight = 433;
constexpr int kBand = 5;

TEST_P(QualityBounds, MatteWithinBoundAndMarksKept) {
    if (kSanitized) GTEST_SKIP() << "whole-picture computes are measured in the optimised build";
    const QualityCase& qc = GetParam();
    const auto c = kvsynth::makeComposite(qc.scene, kWidth, kHeight, kBand, 1234);
    const auto out = kvquality::runPath(qc.path, c);
    ASSERT_EQ(out.result, 1);
    EXPECT_TRUE(kvsynth::marksKept(c, out.mask.data(), c.width));
    EXPECT_EQ(kvsynth::oddComputedBytes(c, out.mask.data(), c.width), 0);
    const auto score = kvsynth::scoreAlpha(c, out.mask.data(), c.width);
    EXPECT_LE(score.mse, qc.mseBound) << "SAD/1000 " << score.sad << ", mean " << score.meanAbs << " levels";
    if (qc.fgErrorRatio > 0) {
        ASSERT_TRUE(out.hasColour);
        const double picture = kvsynth::meanForegroundError(c, c.bgra.data(), 4, c.width * 4);
        const double recovered = kvsynth::meanForegroundError(c, out.colour.data(), 4, c.width * 4);
        EXPECT_LE(recovered, qc.fgErrorRatio * picture) << "recovered " << recovered << ", picture " << picture;
    }
}

// MSE bounds: measured values with about half again as much room.
const QualityCase kCases[] = {
    {Scene::SoftEdge, Path::Reference, 0.0001, 0},
    {Scene::SoftEdge, Path::HiResWhole, 0.00012, 0},
    {Scene::SoftEdge, Path::LowResWhole, 0.00015, 0},
    {Scene::SoftEdge, Path::Region, 0.0003, 0},
    {Scene::SoftEdge, Path::Quick, 0.00025, 0},
    {Scene::SoftEdge, Path::RecoverGrid, 0.00012, 0.15},
    // The cell recovery works on a reduced copy and fades out towards the
    // picture's edges: a smaller gain, but a gain.
    {Scene::SoftEdge, Path::RecoverCell, 0.00012, 0.95},
    {Scene::Hair, Path::HiResWhole, 0.0014, 0},
    {Scene::Hair, Path::LowResWhole, 0.0045, 0},
    {Scene::Hair, Path::Region, 0.0028, 0},
    {Scene::Hair, Path::Quick, 0.0024, 0},
    {Scene::Hair, Path::RecoverGrid, 0.0014, 0.35},
    {Scene::TwoColour, Path::HiResWhole, 0.028, 0},
    {Scene::TwoColour, Path::LowResWhole, 0.012, 0},
    {Scene::TwoColour, Path::Region, 0.0025, 0},
    {Scene::TwoColour, Path::Quick, 0.0033, 0},
    {Scene::WideBand, Path::HiResWhole, 0.00012, 0},
    {Scene::WideBand, Path::LowResWhole, 0.00006, 0},
    {Scene::WideBand, Path::Region, 0.0003, 0},
    {Scene::WideBand, Path::Quick, 0.00022, 0},
    {Scene::CloseColours, Path::HiResWhole, 0.0032, 0},
    {Scene::CloseColours, Path::LowResWhole, 0.0007, 0},
    {Scene::CloseColours, Path::Region, 0.0105, 0},
    {Scene::CloseColours, Path::Quick, 0.0035, 0},
};

INSTANTIATE_TEST_SUITE_P(Paths, QualityBounds, ::testing::ValuesIn(kCases), caseName);

}  // namespace
