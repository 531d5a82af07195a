// Every row of the compute entry's phase table, and quick mode, through the
// exported call on a synthetic composite with known alpha: the row's phase
// runs (its start and success lines are in the trace text), the band error
// stays within the bound stated per row, and every mark comes back.
//
// The two rows for large regions (2,250,000 and 937,024 pixels) need pictures
// of that size; they run in the optimised build only and are skipped under
// the sanitizers, where they would take minutes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "compute/compute_entry.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "phase_record.h"
#include "support/recording_progress.h"
#include "support/sanitizer_build.h"

namespace {

using phasetest::RecordRun;

struct Row {
    const char* name;
    int hiRes;
    bool region;        // region mode 4 over `roi`, else the whole picture
    int width, height;  // picture
    int roi[4];         // x, y, w, h before growth
    int band;           // band radius of the composite
    const char* startLine;
    const char* successLine;
    double maxMeanAbs;  // bound on the mean band error, levels of 255
    bool large;         // skipped under the sanitizers
};

// SoftEdge pictures; region rows grow their region by the entry's rule.
const Row kRows[] = {
    {"high quality, large region",
     1,
     true,
     1500,
     1500,
     {0, 0, 1500, 1500},
     3,
     "computeAlphaKDTreeHiRes start- 2",
     "computeAlphaKDTreeHiRes sucessful - 2",
     5.0,
     true},
    {"high quality, smaller region",
     1,
     true,
     320,
     260,
     {60, 50, 200, 160},
     5,
     "computeAlphaOriginalPyramid start- 1",
     "computeAlphaOriginalPyramid sucessful - 1",
     5.0,
     false},
    {"high quality, whole picture",
     1,
     false,
     320,
     260,
     {0, 0, 320, 260},
     5,
     "computeAlphaKDTreeHiRes start - 4",
     "computeAlphaKDTreeHiRes sucessful - 4",
     5.0,
     false},
    {"lower quality, large region",
     0,
     true,
     968,
     968,
     {0, 0, 968, 968},
     3,
     "computeAlphaKDTreePyramid start - 7",
     "computeAlphaKDTreePyramid sucessful - 7",
     5.0,
     true},
    {"lower quality, smaller region",
     0,
     true,
     320,
     260,
     {60, 50, 200, 160},
     5,
     "computeAlphaOriginalPyramid start - 5",
     "computeAlphaOriginalPyramid sucessful - 5",
     5.0,
     false},
    {"lower quality, whole picture",
     0,
     false,
     320,
     260,
     {0, 0, 320, 260},
     5,
     "computeAlphaKDTreePyramid start - 8",
     "computeAlphaKDTreePyramid sucessful - 8",
     5.0,
     false},
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class DispatchRow : public testing::TestWithParam<Row> {};

TEST_P(DispatchRow, RunsItsPhaseWithinTheBandErrorBound) {
    const Row& row = GetParam();
    if (row.large && KV_UNDER_SANITIZER) GTEST_SKIP() << "large picture: optimised build only";
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, row.width, row.height, row.band, 21));
    if (row.region) run.setRegion(row.roi[0], row.roi[1], row.roi[2], row.roi[3], 4);
    kvSetQuickMode(0);
    clearTraceLog();
    const int result = kvKeepCutToAlpha(&run.rec, row.hiRes);
    kvSetQuickMode(1);
    ASSERT_EQ(result, ENGINE_OK) << traceLogText();

    const std::string trace = traceLogText();
    const size_t start = trace.find(row.startLine);
    ASSERT_NE(start, std::string::npos) << trace;
    EXPECT_NE(trace.find(row.successLine, start), std::string::npos) << trace;

    const kvsynth::AlphaScore s = kvsynth::scoreAlpha(run.c, run.trimap.data(), row.width);
    EXPECT_GT(s.unknownCount, 0);
    EXPECT_LT(s.meanAbs, row.maxMeanAbs);
    EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), row.width));
    EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), row.width), 0);
    RecordProperty("meanAbs", std::to_string(s.meanAbs));
}

INSTANTIATE_TEST_SUITE_P(ComputeEntry, DispatchRow, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                             return n;
                         });

TEST(QuickModeDispatch, ComputesTheWholePictureWithinTheBandErrorBound) {
    // 480 pixels on the longer side: reduced by 2.
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 480, 300, 6, 21));
    kvSetQuickMode(1);
    ASSERT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_OK);
    EXPECT_EQ(decimationFactor, 2);
    const kvsynth::AlphaScore s = kvsynth::scoreAlpha(run.c, run.trimap.data(), run.c.width);
    EXPECT_GT(s.unknownCount, 0);
    EXPECT_LT(s.meanAbs, 5.0);
    EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), run.c.width));
    EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), run.c.width), 0);
    RecordProperty("meanAbs", std::to_string(s.meanAbs));
}

// A progress callback that fails part-way through each lower-quality phase
// and through the quick compute: -6 with the failure text, every mark back,
// no unmarked byte left odd.
TEST(DispatchFailure, AFailingProgressCallbackEndsTheCallWithEveryMarkBack) {
    const struct {
        const char* name;
        bool quick, region;
    } cases[] = {{"whole picture", false, false}, {"region", false, true}, {"quick", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 200, 160, 4, 5));
        if (c.region) run.setRegion(40, 30, 120, 100, 4);
        RecordingProgress progress;
        progress.throwAtCall = 1;
        run.rec.progress = &RecordingProgress::callback;
        run.rec.progressUser = &progress;
        kvSetQuickMode(c.quick ? 1 : 0);
        clearTraceLog();
        const int result = kvKeepCutToAlpha(&run.rec, 0);
        kvSetQuickMode(1);
        EXPECT_EQ(result, ENGINE_ERR_LOGGED);
        EXPECT_GE(progress.calls.size(), 2u);
        EXPECT_NE(std::string(traceLogText()).find(kComputeFailureText), std::string::npos);
        EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), run.c.width));
        EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), run.c.width), 0);
        // The stack is process-wide: phases called directly in later tests
        // must not report to this test's callback.
        progressStackReset(nullptr, nullptr);
    }
}

}  // namespace
