/*
 * Runs the pyramid driver, the quick-mode variant and the single-stroke alpha on small synthetic
 * pictures. The first two work through a record that points at the buffers of a Scene, so a test
 * edits those buffers or the record, makes the call, and compares the trimap with a copy taken
 * beforehand. Trimap bytes with bit 0 set are marks that must survive; the others may be computed.
 * A fixture swaps the quick compute for a fake to show how marks are restored and failures
 * reported.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "compute/phases.h"
#include "compute/test_seams.h"
#include "core/trace_log.h"
#include "legacy/drivers/earlier_drivers.h"
#include "support/mask_record.h"
#include "synth/synthetic_composite.h"

namespace {

// The record keeps pointers into comp, trimap and backup, so rec must stay declared after them,
// and the buffers may be edited but not resized. A copied Scene would still point at the buffers
// of its source.
struct Scene {
    int side;
    kvsynth::Composite comp;
    std::vector<uchar> trimap, backup;
    KVPSStructMsk2 rec;
    explicit Scene(int s = 48)
        : side(s),
          comp(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, s, s, 3, 5)),
          trimap(comp.trimap),
          backup(comp.trimap),
          rec(kvtest::packedRecord(s, s, comp.bgra.data(), trimap.data(), backup.data())) {}
};

TEST(PyramidDriver, TooFewMarksLeaveTheTrimapByteIdentical) {
    Scene s;
    // With every cut mark turned into a keep mark, only one kind is left, which is too few to
    // compute from; the result is still 1.
    for (uchar& t : s.trimap) t = t == kvsynth::kCut ? kvsynth::kKeep : t;
    const std::vector<uchar> before = s.trimap;
    EXPECT_EQ(kvKeepCutToAlphaPyramid(&s.rec, 0), 1);
    EXPECT_EQ(s.trimap, before);
}

TEST(PyramidDriver, OnlyTheUpperSevenBitsChange) {
    Scene s;
    s.trimap[3] = 200;  // a computed byte from an earlier run
    const std::vector<uchar> before = s.trimap;
    EXPECT_EQ(kvKeepCutToAlphaPyramid(&s.rec, 1), 1);
    // Counting the changes keeps the test from passing when the driver does nothing at all.
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(s.trimap[i] & 1, before[i] & 1) << i;
        if (before[i] == kvsynth::kKeep || before[i] == kvsynth::kCut) ASSERT_EQ(s.trimap[i], before[i]);
        changed += s.trimap[i] != before[i];
    }
    EXPECT_GT(changed, 0);
}

TEST(PyramidDriver, RegionModeKeepsTheFrameExceptComputeMarks) {
    Scene s(64);
    // Previous alpha around a COMPUTE band; the region is an inner rectangle.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uchar& t = s.trimap[size_t(y) * 64 + x];
            t = t == kvsynth::kCompute ? 126 : (t == kvsynth::kKeep ? 254 : 0);
        }
    s.trimap[size_t(10) * 64 + 30] = 126;  // a COMPUTE mark in the frame
    s.rec.roiX = s.rec.roiY = 10;
    s.rec.roiWidth = s.rec.roiHeight = 44;
    s.rec.regionMode = 4;
    const std::vector<uchar> before = s.trimap;
    EXPECT_EQ(kvKeepCutToAlphaPyramid(&s.rec, 0), 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const size_t i = size_t(y) * 64 + x;
            // The region spans 10 to 53 in both directions and its frame is 4 pixels wide: 10 to
            // 13 and 50 to 53. Frame bytes other than 126 must stay, while the 126 placed at (30,
            // 10) must be replaced.
            const bool inside = x >= 10 && y >= 10 && x < 54 && y < 54;
            const bool frame = inside && (x < 14 || y < 14 || x >= 50 || y >= 50);
            if (!inside || (frame && before[i] != 126)) EXPECT_EQ(s.trimap[i], before[i]) << x << "," << y;
        }
    EXPECT_NE(s.trimap[size_t(10) * 64 + 30], 126);
}

TEST(PyramidDriver, RefusesAnUnusableRecord) {
    Scene s;
    // One column more than the picture's 48.
    s.rec.roiWidth = 49;
    EXPECT_EQ(kvKeepCutToAlphaPyramid(&s.rec, 0), kPyramidDriverBadRecord);
}

TEST(QuickModeVariant, TooFewMarksReturnOneAndChangeNothing) {
    Scene s;
    for (uchar& t : s.trimap) t = t == kvsynth::kKeep ? kvsynth::kCut : t;
    // The backup gets the same bytes, so a restore from it could not bring the removed keep marks
    // back.
    s.backup = s.trimap;
    const std::vector<uchar> before = s.trimap;
    EXPECT_EQ(kvComputeAlphaInQuickMode(&s.rec), 1);
    EXPECT_EQ(s.trimap, before);
}

TEST(QuickModeVariant, MarksOutsideASmallRegionStayIntact) {
    Scene s;
    s.rec.roiX = s.rec.roiY = 20;
    s.rec.roiWidth = s.rec.roiHeight = 8;
    const std::vector<uchar> before = s.trimap;
    EXPECT_EQ(kvComputeAlphaInQuickMode(&s.rec), 1);
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] & 1) ASSERT_EQ(s.trimap[i], before[i]) << i;
}

// The decimated compute replaced by a fake that leaves a known pattern or
// fails, so the variant's own restore and failure handling show.
enum class FakeOutcome { Writes127, ThrowsBadAlloc, ThrowsCode };
// Selects what fakeQuick does. The phase table takes a plain function, which cannot carry state,
// so each test sets this before its call; SetUp does not reset it.
FakeOutcome g_fake = FakeOutcome::Writes127;
// Overwrites the whole trimap before it throws, so marks found afterwards must have been restored
// by the caller. Since 127 has bit 0 set, an unrestored byte would also pass for a mark.
void fakeQuick(KVPSStructMsk2* rec) {
    for (int y = 0; y < rec->height; ++y)
        for (int x = 0; x < rec->width; ++x) rec->trimap[size_t(y) * rec->trimapStep + x] = 127;
    if (g_fake == FakeOutcome::ThrowsBadAlloc) throw std::bad_alloc();
    if (g_fake == FakeOutcome::ThrowsCode) throw int(-13);
}

// Saves the whole phase table and replaces only its quick compute. TearDown puts the table back
// even after a failed ASSERT, so the fake cannot reach other tests.
class QuickModeWithAFakeCompute : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = computePhaseTableForTesting();
        computePhaseTableForTesting().quickCompute = &fakeQuick;
        clearTraceLog();
    }
    void TearDown() override { computePhaseTableForTesting() = saved_; }
    ComputePhaseTable saved_{};
};

// After the compute, a backup byte with bit 0 set wins; elsewhere the
// trimap byte loses its bit 0: 127 under a backup 126 becomes 126.
TEST_F(QuickModeWithAFakeCompute, MarksComeBackFromTheBackup) {
    Scene s(16);
    for (size_t i = 0; i < s.backup.size(); ++i) s.backup[i] = i % 3 == 0 ? 255 : i % 3 == 1 ? 1 : 126;
    g_fake = FakeOutcome::Writes127;
    ASSERT_EQ(kvComputeAlphaInQuickMode(&s.rec), 1);
    for (size_t i = 0; i < s.trimap.size(); ++i) ASSERT_EQ(s.trimap[i], i % 3 == 0 ? 255 : i % 3 == 1 ? 1 : 126) << i;
}

// Anything other than an int code: -6, the memory text in the trace and
// the marks in place; an int code comes back as it is.
TEST_F(QuickModeWithAFakeCompute, FailuresGiveTheirCodesWithTheMarksInPlace) {
    for (FakeOutcome outcome : {FakeOutcome::ThrowsBadAlloc, FakeOutcome::ThrowsCode}) {
        // A new Scene per outcome is needed because the fake overwrites the trimap even when it
        // fails.
        Scene s(16);
        clearTraceLog();
        const std::vector<uchar> before = s.trimap;
        g_fake = outcome;
        const int result = kvComputeAlphaInQuickMode(&s.rec);
        if (outcome == FakeOutcome::ThrowsBadAlloc) {
            EXPECT_EQ(result, -6);
            EXPECT_NE(std::string(traceLogText())
                          .find("Out of System Memory !! \nPlease close unused applications or try smaller pictures."),
                      std::string::npos)
                << traceLogText();
        } else {
            EXPECT_EQ(result, -13);
        }
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] & 1) ASSERT_EQ(s.trimap[i], before[i]) << i;
    }
}

// The four figures agree with a tenth of the shorter side, made odd and no less than 3: 320 x 400
// gives 32, then 33, and 2 x 2 gives the minimum.
TEST(SingleStroke, KernelSizes) {
    EXPECT_EQ(singleStrokeKernel(25, 25), 3);
    EXPECT_EQ(singleStrokeKernel(300, 400), 31);
    EXPECT_EQ(singleStrokeKernel(320, 400), 33);
    EXPECT_EQ(singleStrokeKernel(2, 2), 3);
}

TEST(SingleStroke, EmptyStrokeGivesZeroAlpha) {
    cv::Mat picture(40, 50, CV_8UC4, cv::Scalar(30, 200, 40, 255)), alpha, stroke = cv::Mat::zeros(40, 50, CV_8UC1);
    computeAlphaSingleStroke(picture, alpha, stroke);
    ASSERT_EQ(alpha.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(alpha), 0);
}

TEST(SingleStroke, TheStrokesHueStandsOut) {
    // Left half green, right half red; the stroke covers green pixels only.
    cv::Mat picture(40, 60, CV_8UC3, cv::Scalar(0, 0, 220)), alpha, stroke = cv::Mat::zeros(40, 60, CV_8UC1);
    picture(cv::Rect(0, 0, 30, 40)).setTo(cv::Scalar(20, 200, 20));
    stroke(cv::Rect(5, 5, 10, 10)).setTo(255);
    computeAlphaSingleStroke(picture, alpha, stroke);
    // Row 20 lies below the stroke, which covers rows and columns 5 to 14, so the high alpha here
    // must come from the colour and not from being painted over.
    EXPECT_GT(alpha.at<uchar>(20, 5), 200);
    EXPECT_LT(alpha.at<uchar>(20, 55), 50);
}

}  // namespace
