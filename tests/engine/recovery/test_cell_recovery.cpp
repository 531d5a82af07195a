// kvRecoverForegroundCell: the whole recovery against a step-by-step
// reference, the blend's clamp, small pictures, the unused flag and
// region, the quality in the picture's centre, and the compute's call.
#include <gtest/gtest.h>
#include <ostream>
#include <string>

#include <iostream>

#include "cfmatting/recover_cell.h"
#include "core/progress_stack.h"
#include "kvivarnel.h"
#include "recovery_fixture.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

using rectest::Planes;

struct CellCase {
    int width, height, padding;
    bool packed;
};

void PrintTo(const CellCase& c, std::ostream* out) {
    *out << c.width << " x " << c.height << ", padding " << c.padding << (c.packed ? ", packed" : ", strided");
}

class CellRecoveryAgainstReference : public ::testing::TestWithParam<CellCase> {};

// Sizes chosen for the reduced grid: 700 x 600 gives 126 x 108 (cells 100 +
// 26 across, one of 108 down); 256 x 700 gives 46 x 126.
TEST_P(CellRecoveryAgainstReference, ColoursMatchByteForByte) {
    const CellCase k = GetParam();
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::Hair, k.width, k.height, 4, 3);
    Planes mine = rectest::planesOf(c, k.padding);
    rectest::useTrueAlphaAsMask(mine, c);
    // Colour buffer unlike the picture, so that the blend shows.
    for (size_t i = 0; i < mine.colour.size(); ++i) mine.colour[i] = uint8_t(mine.colour[i] / 2 + (i % 97));
    Planes ref = mine;

    KVPSStructMsk2 r = rectest::recordOver(mine, k.packed);
    ASSERT_EQ(kvRecoverForegroundCell(&r, false), 1);
    rectest::referenceCellRecovery(ref);
    EXPECT_TRUE(mine.colour == ref.colour);
    EXPECT_EQ(mine.image, ref.image);
    EXPECT_EQ(mine.trimap, ref.trimap);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CellRecoveryAgainstReference,
                         ::testing::Values(CellCase{700, 600, 0, true}, CellCase{256, 700, 8, false},
                                           CellCase{40, 33, 0, false}),
                         [](const ::testing::TestParamInfo<CellCase>& info) {
                             const CellCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "Padding" +
                                    std::to_string(c.padding) + (c.packed ? "Packed" : "Strided");
                         });

TEST(CellRecovery, WithoutPartialPixelsStillBlendsTheEnlargedColourPlane) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 300, 260, 3, 9);
    Planes mine = rectest::planesOf(c);
    // Only marks and the bytes 2..10 and 250..251, which skip the recovery.
    const uint8_t settled[] = {1, 255, 2, 5, 8, 10, 250, 251};
    for (size_t i = 0; i < mine.trimap.size(); ++i) mine.trimap[i] = settled[(i / 7) % 8];
    for (size_t i = 0; i < mine.colour.size(); ++i) mine.colour[i] = uint8_t(255 - mine.colour[i]);
    const std::vector<uint8_t> before = mine.colour;
    Planes ref = mine;

    KVPSStructMsk2 r = rectest::recordOver(mine);
    ASSERT_EQ(kvRecoverForegroundCell(&r, false), 1);
    rectest::referenceCellRecovery(ref);
    EXPECT_TRUE(mine.colour == ref.colour);
    EXPECT_NE(mine.colour, before);
}

// Picture black, colour buffer white, everything kept: the enlarged colour
// is the black picture, so the centre turns black, and where the Lanczos
// weight dips below 0 the white stays 255 instead of wrapping.
TEST(CellRecovery, BlendClampsWhereTheWeightIsNegative) {
    Planes p;
    p.width = 120;
    p.height = 100;
    p.imageStep = p.colourStep = 120 * 4;
    p.trimapStep = 120;
    p.image.assign(size_t(p.imageStep) * p.height, 0);
    p.colour.assign(size_t(p.colourStep) * p.height, 255);
    p.trimap.assign(size_t(p.trimapStep) * p.height, 255);
    KVPSStructMsk2 r = rectest::recordOver(p);
    ASSERT_EQ(kvRecoverForegroundCell(&r, false), 1);

    const cv::Mat weights = centreWeightMap(p.width, p.height);
    int negative = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const float t = weights.at<float>(y, x);
            const uint8_t* px = &p.colour[size_t(y) * p.colourStep + 4 * x];
            if (t < 0.0f) {
                ++negative;
                EXPECT_EQ(px[0], 255);
            }
            EXPECT_EQ(px[3], 255) << "the fourth byte is never written";
        }
    EXPECT_GT(negative, 0);
    const uint8_t* centre = &p.colour[size_t(50) * p.colourStep + 4 * 60];
    EXPECT_LE(centre[0], 10);
}

TEST(CellRecovery, SideUnderSixPixelsFailsWithColoursUntouched) {
    for (const auto& [w, h] : {std::pair{5, 100}, std::pair{100, 5}, std::pair{1, 1}, std::pair{0, 0}}) {
        const kvsynth::Composite c =
            kvsynth::makeComposite(kvsynth::Scene::SoftEdge, std::max(w, 1), std::max(h, 1), 1, 2);
        Planes p = rectest::planesOf(c);
        p.width = w;
        p.height = h;
        const std::vector<uint8_t> before = p.colour;
        KVPSStructMsk2 r = rectest::recordOver(p);
        EXPECT_EQ(kvRecoverForegroundCell(&r, false), -1000) << w << " x " << h;
        EXPECT_EQ(p.colour, before);
    }
}

// The steps of its solves report to its own record's callback, and a
// failure there ends the recovery before anything is written.
TEST(CellRecovery, ThrowingProgressCallbackGivesMinus1000WithColoursUntouched) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 300, 260, 3, 9);
    Planes p = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(p, c);
    const std::vector<uint8_t> before = p.colour;
    RecordingProgress progress;
    progress.throwAtCall = 3;
    KVPSStructMsk2 r = rectest::recordOver(p);
    r.progress = &RecordingProgress::callback;
    r.progressUser = &progress;
    EXPECT_EQ(kvRecoverForegroundCell(&r, false), -1000);
    EXPECT_EQ(progress.calls.size(), 4u);
    EXPECT_EQ(p.colour, before);
    progressStackReset(nullptr, nullptr);
}

TEST(CellRecovery, RefusesUnsafeRecords) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 60, 50, 2, 2);
    Planes p = rectest::planesOf(c);
    const std::vector<uint8_t> before = p.colour;
    EXPECT_EQ(kvRecoverForegroundCell(nullptr, false), -1000);
    KVPSStructMsk2 r = rectest::recordOver(p);
    r.trimap = nullptr;
    EXPECT_EQ(kvRecoverForegroundCell(&r, false), -1000);
    r = rectest::recordOver(p);
    r.trimapStep = 10;
    EXPECT_EQ(kvRecoverForegroundCell(&r, false), -1000);
    r = rectest::recordOver(p);
    r.height = -50;
    EXPECT_EQ(kvRecoverForegroundCell(&r, false), -1000);
    EXPECT_EQ(p.colour, before);
}

TEST(CellRecovery, FlagAndRegionHaveNoEffect) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 200, 180, 3, 4);
    Planes a = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(a, c);
    Planes b = a;
    KVPSStructMsk2 ra = rectest::recordOver(a);
    KVPSStructMsk2 rb = rectest::recordOver(b);
    rb.regionMode = 1;
    rb.roiX = 150, rb.roiY = 150, rb.roiWidth = 10, rb.roiHeight = 10;
    ASSERT_EQ(kvRecoverForegroundCell(&ra, false), 1);
    ASSERT_EQ(kvRecoverForegroundCell(&rb, true), 1);
    EXPECT_EQ(a.colour, b.colour);
}

// The blend weight is near 1 only in the middle of the picture: the
// picture is a window whose middle the band crosses (the left flank of the
// composite's blob), and the error is judged where the weight is at least
// 0.5.
TEST(CellRecovery, CentreColoursAreFarCloserToTheTrueForeground) {
    const kvsynth::Composite whole = kvsynth::makeComposite(kvsynth::Scene::WideBand, 600, 500, 3, 6);
    const kvsynth::Composite c = rectest::cropComposite(whole, cv::Rect(0, 175, 240, 200));
    Planes p = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(p, c);
    KVPSStructMsk2 r = rectest::recordOver(p);
    ASSERT_EQ(kvRecoverForegroundCell(&r, false), 1);

    const cv::Mat weights = centreWeightMap(c.width, c.height);
    cv::Rect centre(c.width, c.height, 0, 0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (weights.at<float>(y, x) >= 0.5f) centre |= cv::Rect(x, y, 1, 1);
    ASSERT_GT(centre.area(), 0);
    const double picture = rectest::bandErrorInside(c, p.image.data(), p.imageStep, centre);
    const double recovered = rectest::bandErrorInside(c, p.colour.data(), p.colourStep, centre);
    std::cout << "band error against F inside " << centre << ": picture " << picture << ", recovered " << recovered
              << " levels\n";
    EXPECT_LT(recovered, 0.6 * picture);
}

// The compute runs the recovery when the record asks for it: its colours
// come closer to the true foreground in the band.
TEST(CellRecovery, RunsAfterTheComputeWhenTheRecordAsksForIt) {
    const kvsynth::Composite whole = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 300, 250, 3, 8);
    const kvsynth::Composite c = rectest::cropComposite(whole, cv::Rect(0, 80, 120, 100));
    Planes p = rectest::planesOf(c);
    std::vector<uint8_t> backup(p.trimap);
    KVPSStructMsk2 r = rectest::recordOver(p);
    r.marksBackup = backup.data();
    r.marksBackupStep = p.trimapStep;
    r.roiWidth = c.width;
    r.roiHeight = c.height;
    r.recoverFg = 1;
    kvSetQuickMode(0);
    const int result = kvKeepCutToAlpha(&r, 1);
    kvSetQuickMode(1);
    ASSERT_EQ(result, 1);
    const cv::Rect centre(c.width / 4, c.height / 4, c.width / 2, c.height / 2);
    const double picture = rectest::bandErrorInside(c, p.image.data(), p.imageStep, centre);
    const double recovered = rectest::bandErrorInside(c, p.colour.data(), p.colourStep, centre);
    std::cout << "after the compute, band error against F inside " << centre << ": picture " << picture
              << ", recovered " << recovered << " levels\n";
    EXPECT_GT(picture, 10.0);
    EXPECT_LT(recovered, 0.8 * picture);
}

}  // namespace
