#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "budget_fixture.h"
#include "compute/multilevel_solve.h"
#include "compute/solve_drivers.h"
#include "support/mask_record.h"
#include "tools/synth/synthetic_composite.h"

namespace {

using kvsynth::Composite;
using kvsynth::Scene;

// Budget that puts the work estimate of the composite's full-picture solve
// at `estimate` (level 0 up to 1, level 1 up to 4, level 2 up to 8).
int budgetForEstimate(const Composite& c, double estimate) {
    int64_t toSolve = 0;
    for (uint8_t t : c.trimap) toSolve += (t & 1) == 0;
    const double work = std::max(double(toSolve) * 1944.0, double(c.width) * c.height * 1200.0);
    return int(work / (estimate * 1000.0));
}

double solveAndScore(const Composite& c, int budget, int refine) {
    ScopedBudget scoped(budget);
    std::vector<uint8_t> trimap = c.trimap;
    std::vector<uint8_t> bgra = c.bgra;
    KVPSStructMsk2 rec = kvtest::packedRecord(c.width, c.height, bgra.data(), trimap.data());
    EXPECT_EQ(kvKeepCutToAlphaOriginal(&rec, refine), 1);
    EXPECT_TRUE(kvsynth::marksKept(c, trimap.data(), c.width));
    return kvsynth::scoreAlpha(c, trimap.data(), c.width).meanAbs;
}

// Mean band error in levels measured when this test was written (96 x 72,
// band radius 5, seed 17), level 0 / level 1 with refinement / level 2
// with refinement / level 2 without:
//   soft-edge      2.26 / 3.03 / 6.12 / 6.51
//   hair           1.74 / 3.04 / 7.46 / 9.64
//   two-colour    10.41 / 8.87 / 7.85 / 9.29
//   close-colours  7.64 / 8.07 / 10.50 / 11.82
// Level 1 plus refinement stays within 2 levels of the level-0 solve; level
// 2 ends with a plain up-sampling, so only the refinement's gain over the
// unrefined level-2 result and a wider bound are asserted there.
constexpr double kLevelOneMargin = 2.0;
constexpr double kLevelTwoMargin = 7.0;

class CoarseSolveQuality : public ::testing::TestWithParam<Scene> {};

TEST_P(CoarseSolveQuality, RefinedCoarseSolveStaysCloseToFullResolution) {
    const Composite c = kvsynth::makeComposite(GetParam(), 96, 72, 5, 17);
    const double level0 = solveAndScore(c, budgetForEstimate(c, 0.5), 1);
    const double level1 = solveAndScore(c, budgetForEstimate(c, 2.5), 1);
    const double level2 = solveAndScore(c, budgetForEstimate(c, 6.0), 1);
    const double level2Plain = solveAndScore(c, budgetForEstimate(c, 6.0), 0);
    RecordProperty("level0", std::to_string(level0));
    RecordProperty("level1", std::to_string(level1));
    RecordProperty("level2", std::to_string(level2));
    EXPECT_LT(level0, 12.0);
    EXPECT_LE(level1, level0 + kLevelOneMargin);
    EXPECT_LE(level2, level0 + kLevelTwoMargin);
    EXPECT_LT(level2, level2Plain);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CoarseSolveQuality,
                         ::testing::Values(Scene::SoftEdge, Scene::Hair, Scene::TwoColour, Scene::CloseColours),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                             std::string name = kvsynth::sceneName(info.param);
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
