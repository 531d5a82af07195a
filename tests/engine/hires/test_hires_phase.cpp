/*
 * Exercises the high-resolution alpha phase at three depths: its helpers for work size, smoothing
 * and region frame, the phase called directly, and whole runs through kvKeepCutToAlpha. Direct
 * calls are prepared with prepareDirectPhaseCall, because the progress stack and decimationFactor
 * are shared state that the entry otherwise sets. A failure in a direct call arrives as a thrown
 * int, while the entry returns a status. Results are read back from the same trimap that carried
 * the marks in. The trace log shows how far a run got, so tests clear it before the call they
 * examine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "compute/compute_entry.h"
#include "compute/phase_common.h"
#include "compute/phase_kdtree_hires.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_compute.h"
#include "platform/primitives/test_seams.h"
#include "support/record_run.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

// In these rows the work width does not fall below 501 unless the picture's shape forces nothing
// narrower, and the height follows in proportion. For 4000 x 6000 at factor 9 the quotient would
// be 444 x 666; 501 x 751 is expected instead, 751 being 6000 * 501 / 4000 rounded down. A 300
// pixel square is therefore enlarged, an incoming factor of 1 becomes 2, and a single row reduces
// to height 0.
TEST(HiResWorkSize, FollowsTheReductionRule) {
    struct Case {
        int W, H, incoming;
        int factor, w, h;
    };
    const Case cases[] = {
        {300, 300, 9, 2, 501, 501},     {1500, 1500, 9, 8, 501, 501},   {3000, 2000, 9, 9, 501, 334},
        {6000, 4000, 9, 9, 666, 444},   {4000, 6000, 9, 9, 501, 751},   {10000, 50, 9, 2, 5000, 25},
        {6000, 4000, 4, 4, 1500, 1000}, {2000, 2000, 1, 2, 1000, 1000}, {5000, 1, 9, 2, 2500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " from " << c.incoming);
        const HiResWorkSize s = hiResWorkSize(c.W, c.H, c.incoming);
        EXPECT_EQ(s.factor, c.factor);
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
    }
}

// The expected kernels equal a tenth of the shorter side plus one, which keeps them odd: 3000
// gives 301. The full-resolution steps fit a ninth of the kernel, rounded down but at least 1: 301
// gives 33 and 11 gives 1. Without the flag the step is 1 for every kernel here.
TEST(HiResSmoothing, KernelAndStepFollowThePlaneSize) {
    struct Case {
        int X, Y, kernel, fullStep;
    };
    const Case cases[] = {
        {20, 20, 3, 1}, {40, 300, 5, 1}, {100, 100, 11, 1}, {3000, 4000, 301, 33}, {5760, 9000, 577, 64}};
    for (const Case& c : cases) {
        EXPECT_EQ(smoothingKernel(c.X, c.Y), c.kernel) << c.X << "x" << c.Y;
        EXPECT_EQ(smoothingStep(c.kernel, true), c.fullStep);
        EXPECT_EQ(smoothingStep(c.kernel, false), 1);
    }
}

TEST(HiResSmoothing, SmoothsNoiseButNotWithAZeroOrNegativeStrength) {
    cv::Mat plane(60, 80, CV_8UC1);
    cv::RNG rng(4);
    rng.fill(plane, cv::RNG::NORMAL, 128, 6);
    const cv::Mat original = plane.clone();
    // A strength that is positive but tiny must be turned down just like zero and negative ones:
    // false is returned and no byte changes.
    for (float strength : {0.0f, -1.0f, 0.00003f}) {
        EXPECT_FALSE(smoothAlphaBilateral(plane, strength, true));
        EXPECT_EQ(cv::norm(plane, original, cv::NORM_INF), 0.0) << strength;
    }
    ASSERT_TRUE(smoothAlphaBilateral(plane, 0.5f, false));
    cv::Scalar m0, s0, m1, s1;
    cv::meanStdDev(original, m0, s0);
    cv::meanStdDev(plane, m1, s1);
    // The noise must lose over 40 percent of its spread while the mean stays within one level, so
    // a filter that merely darkened or flattened the plane to another value would not pass.
    EXPECT_LT(s1[0], 0.6 * s0[0]);
    EXPECT_NEAR(m1[0], m0[0], 1.0);
}

TEST(HiResSmoothing, ARefusedKernelLeavesThePlaneAsItWas) {
    // A shorter side of 5,760 pixels makes the full-resolution kernel 577 with
    // a step of 64: a half-size of 256 on the step grid, which the filter
    // refuses. The plane must keep its bytes, not take an unfilled scratch.
    cv::Mat plane(5760, 5760, CV_8UC1);
    for (int y = 0; y < plane.rows; ++y) {
        // The values vary along both axes, so a plane overwritten with a constant or with scratch
        // memory would differ from the saved copy.
        uint8_t* r = plane.ptr<uint8_t>(y);
        for (int x = 0; x < plane.cols; ++x) r[x] = uint8_t((x * 7 + y * 3) & 0xFE);
    }
    const cv::Mat original = plane.clone();
    EXPECT_FALSE(smoothAlphaBilateral(plane, 0.5f, true));
    EXPECT_EQ(cv::norm(plane, original, cv::NORM_INF), 0.0);
}

// What the compute entry does before it runs a phase: a fresh progress
// stack (no callback left over from an earlier call) and the entry's factor.
void prepareDirectPhaseCall() {
    progressStackReset(nullptr, nullptr);
    decimationFactor = kEntryDecimationFactor;
}

using kvtest::RecordRun;

TEST(HiResPhase, WholePictureComputeMatchesTheTrueAlpha) {
    struct Case {
        kvsynth::Scene scene;
        int w, h, band;
        double maxMeanAbs;
        int factor;
    };
    // The hair is solved at a third of its size, so that strands finer than a
    // work pixel come back only through the colour model.
    const Case cases[] = {
        {kvsynth::Scene::SoftEdge, 510, 170, 6, 6.0, 2},
        {kvsynth::Scene::Hair, 1600, 500, 10, 8.0, 3},
    };
    // The quick mode setting is not tied to a record, so the tests that switch it off put 1 back
    // after their runs.
    kvSetQuickMode(0);
    for (const Case& t : cases) {
        SCOPED_TRACE(kvsynth::sceneName(t.scene));
        RecordRun run(kvsynth::makeComposite(t.scene, t.w, t.h, t.band, 3));
        ASSERT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_OK);
        const kvsynth::AlphaScore s = kvsynth::scoreAlpha(run.c, run.trimap.data(), t.w);
        // Guards the mean below: with no unknown pixels scored, a small error would prove nothing.
        EXPECT_GT(s.unknownCount, 0);
        EXPECT_LT(s.meanAbs, t.maxMeanAbs);
        EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), t.w));
        EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), t.w), 0);
        // decimationFactor is shared, so reading it after the call shows which reduction the run
        // settled on. For the hair, 1600 / 3 gives a work width of 533.
        EXPECT_EQ(decimationFactor, t.factor);
    }
    kvSetQuickMode(1);
}

TEST(HiResPhase, WholePictureWithoutACutMarkThrowsFewMarksWithTheMarksRestored) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 120, 100, 4, 2));
    // Cut marks become unknown pixels, which leaves no CUT mark in the whole picture.
    for (uint8_t& v : run.trimap)
        if (v == kvsynth::kCut) v = kvsynth::kCompute;
    // The backup is brought in line with the edited marks, so restoring from it yields the same
    // bytes as the copy taken next.
    run.backup = run.trimap;
    const std::vector<uint8_t> before = run.trimap;
    clearTraceLog();
    prepareDirectPhaseCall();
    try {
        computeAlphaKDTreeHiRes(&run.rec, false, 0.0f);
        FAIL() << "no failure raised";
    } catch (int code) {
        EXPECT_EQ(code, ENGINE_ERR_FEW_MARKS);
    }
    EXPECT_EQ(run.trimap, before);
    const std::string trace = traceLogText();
    const std::string last = " computeAlphaKDTreeHiRes - location 1";
    // Without this check a shorter trace would make the unsigned subtraction below wrap, and
    // substr would throw.
    ASSERT_GE(trace.size(), last.size());
    // Ending on location 1 shows that the phase stopped before its second traced step.
    EXPECT_EQ(trace.substr(trace.size() - last.size()), last);
}

TEST(HiResPhase, RegionComputeNeedsNoMarksAndWritesOnlyItsRegion) {
    // No CUT mark at all: the region's frame supplies the border values.
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 620, 120, 4, 4));
    for (uint8_t& v : run.trimap)
        if (v == kvsynth::kCut) v = kvsynth::kKeep;
    // Copied after the marks are edited, so the comparison sees only what the phase writes.
    const std::vector<uint8_t> before = run.trimap;
    run.setRegion(40, 25, 540, 70, 4);
    prepareDirectPhaseCall();
    EXPECT_NO_THROW(computeAlphaKDTreeHiRes(&run.rec, false, -1.0f));
    for (int y = 0; y < run.c.height; ++y)
        for (int x = 0; x < run.c.width; ++x) {
            // The region is half-open: columns 40 to 579 (40 + 540) and rows 25 to 94 (25 + 70).
            const bool inside = x >= 40 && x < 580 && y >= 25 && y < 95;
            if (!inside) {
                // ASSERT stops at the first changed byte, which avoids a message for each of up to
                // tens of thousands of pixels.
                ASSERT_EQ(run.trimap[size_t(y * run.c.width + x)], before[size_t(y * run.c.width + x)]);
            }
        }
}

TEST(HiResRegionFrame, HoldsTheBorderExceptSidesOnThePictureEdge) {
    // A 300 x 200 region of a 1000 x 800 picture, reduced to 60 x 40; which
    // sides are freed depends on how near each lies to the picture's edge.
    struct Case {
        int roiX, roiY;
        bool left, top, right, bottom;  // side held (true) or freed
    };
    // The cases pin the limit between 9 and 10 picture pixels. On the left, 9 frees the side and
    // 10 holds it. On the right, 690 + 300 leaves 10 and is held, while 691 leaves 9 and is freed.
    // At the bottom, 591 + 200 leaves 9 of 800 and is freed.
    const Case cases[] = {
        {100, 100, true, true, true, true},  {9, 100, false, true, true, true},  {10, 100, true, true, true, true},
        {100, 9, true, false, true, true},   {690, 100, true, true, true, true}, {691, 100, true, true, false, true},
        {100, 591, true, true, true, false}, {0, 0, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "region at " << c.roiX << "," << c.roiY);
        // Only the picture size and the region's position are set in the record; the region's size
        // goes in as arguments.
        KVPSStructMsk2 rec{};
        rec.width = 1000;
        rec.height = 800;
        rec.roiX = c.roiX;
        rec.roiY = c.roiY;
        cv::Mat known(40, 60, CV_8UC1, cv::Scalar(0));
        known.at<uint8_t>(20, 30) = 255;  // a user mark inside stays
        frameRegionKnownMap(known, &rec, 300, 200);
        EXPECT_EQ(known.at<uint8_t>(20, 0) == 255, c.left);
        // Column 3 must behave like column 0, so a held frame is at least four work pixels thick,
        // while column 10 below has to stay unknown.
        EXPECT_EQ(known.at<uint8_t>(20, 3) == 255, c.left);
        EXPECT_EQ(known.at<uint8_t>(0, 30) == 255, c.top);
        EXPECT_EQ(known.at<uint8_t>(39, 30) == 255, c.bottom);
        EXPECT_EQ(known.at<uint8_t>(20, 59) == 255, c.right);
        EXPECT_EQ(known.at<uint8_t>(20, 30), 255);
        EXPECT_EQ(known.at<uint8_t>(20, 10), 0);  // inside, beyond the frame
    }
}

TEST(HiResPhase, AnEmptyRegionComputesNothing) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 60, 40, 3, 4));
    const std::vector<uint8_t> before = run.trimap;
    run.setRegion(10, 10, 0, 20, 4);
    prepareDirectPhaseCall();
    EXPECT_NO_THROW(computeAlphaKDTreeHiRes(&run.rec, false, -1.0f));
    EXPECT_EQ(run.trimap, before);
    // With regionMode cleared, the same record must raise a failure instead of returning quietly,
    // and the marks must still be untouched.
    run.rec.regionMode = 0;
    EXPECT_THROW(computeAlphaKDTreeHiRes(&run.rec, false, 0.0f), int);
    EXPECT_EQ(run.trimap, before);
}

TEST(HiResPhase, AMissingResizeBufferIsAMemoryFailureNotAnUnfilledWorkImage) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 510, 100, 4, 2));
    kvp::setScratchAllocFailsForTesting(true);
    clearTraceLog();
    kvSetQuickMode(0);
    // The result is kept in a variable so that quick mode and the allocation switch are both put
    // back before anything is checked.
    const int result = kvKeepCutToAlpha(&run.rec, 1);
    kvSetQuickMode(1);
    kvp::setScratchAllocFailsForTesting(false);
    EXPECT_EQ(result, ENGINE_ERR_LOGGED);
    EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), run.c.width));
    // The missing trace shows that the run ended before location 3, and so before the later steps
    // that would use the work image.
    EXPECT_EQ(std::string(traceLogText()).find(" computeAlphaKDTreeHiRes - location 3"), std::string::npos);
}

TEST(HiResPhase, AFailingProgressCallbackEndsTheComputeWithTheMarksBack) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 510, 100, 5, 6));
    RecordingProgress progress;
    // The exception is raised on the second report, once the run is under way, and must come out
    // of the entry as a status rather than escape to the caller.
    progress.throwAtCall = 2;
    run.rec.progress = &RecordingProgress::callback;
    run.rec.progressUser = &progress;
    clearTraceLog();
    kvSetQuickMode(0);
    EXPECT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_ERR_LOGGED);
    kvSetQuickMode(1);
    progressStackReset(nullptr, nullptr);  // the recorder dies with this test
    EXPECT_TRUE(kvsynth::marksKept(run.c, run.trimap.data(), run.c.width));
    EXPECT_EQ(kvsynth::oddComputedBytes(run.c, run.trimap.data(), run.c.width), 0);
    // The done trace is the phase's last, so its absence confirms that the run was cut short and
    // not merely reported as failed.
    EXPECT_EQ(std::string(traceLogText()).find(" computeAlphaKDTreeHiRes - done"), std::string::npos);
}

// On a picture of over four megapixels the phase reports before its
// reductions and leaves, and the enlargement to full size, which comes
// after the leaves have filled their half of the bar, keeps reporting.
struct TracedProgress {
    std::vector<int> done;
    // Runs parallel to done: entry i tells whether the leaves' trace was already in the log when
    // report i arrived.
    std::vector<bool> leavesStarted;
    static int callback(int d, int, void* user) {
        auto* self = static_cast<TracedProgress*>(user);
        self->done.push_back(d);
        self->leavesStarted.push_back(std::string(traceLogText()).find("location 4n") != std::string::npos);
        return 1;
    }
};

TEST(HiResPhase, ReportsBeforeItsLeavesAndThroughTheEnlargement) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 2400, 2000, 40, 6));
    TracedProgress progress;
    run.rec.progress = &TracedProgress::callback;
    run.rec.progressUser = &progress;
    clearTraceLog();
    kvSetQuickMode(0);
    ASSERT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_OK);
    kvSetQuickMode(1);
    ASSERT_FALSE(progress.done.empty());
    // The first report has to arrive before location 4n is traced, so the user sees progress
    // before the leaves begin.
    EXPECT_FALSE(progress.leavesStarted.front());
    // The leaves fill half of the bar; the enlargement reports above it, in
    // steps, and leaves the last part to the stages after it.
    const int half = kProgressTotal / 2;
    std::vector<int> above;
    // Keeps only values more than one percent of the bar beyond half, and only when they exceed
    // the last one kept. Repeated reports of one value count once, so two entries mean real
    // movement.
    for (int d : progress.done)
        if (d > half + kProgressTotal / 100 && (above.empty() || d > above.back())) above.push_back(d);
    EXPECT_GE(above.size(), 2u);
    EXPECT_LT(progress.done.back(), kProgressTotal);
    // Equal neighbours are allowed, but the bar must not move backwards.
    for (size_t i = 1; i < progress.done.size(); ++i) EXPECT_GE(progress.done[i], progress.done[i - 1]) << i;
}

TEST(HiResPhase, SmoothingWithZeroStrengthChangesNothingAndTracesRunInOrder) {
    const kvsynth::Composite comp = kvsynth::makeComposite(kvsynth::Scene::Hair, 510, 120, 3, 8);
    // Each run gets its own marks from the same composite, so the second does not start from the
    // first one's output.
    RecordRun plain(comp), zero(comp);
    prepareDirectPhaseCall();
    // Smoothing is off here despite a strength of 0.7, and on below with strength 0. Equal results
    // show that either condition alone leaves the matte unsmoothed.
    computeAlphaKDTreeHiRes(&plain.rec, false, 0.7f);
    prepareDirectPhaseCall();
    // Cleared after the first run, so the search below sees the second run's lines only.
    clearTraceLog();
    computeAlphaKDTreeHiRes(&zero.rec, true, 0.0f);
    EXPECT_EQ(plain.trimap, zero.trimap);

    // The phase's traces, in order, with the tiler's between them.
    const std::string trace = traceLogText();
    size_t at = 0;
    // Each search starts after the previous match, so other lines may lie between. The plain
    // "location 4" is also a prefix of 4a, 4d and 4n; it comes after " start " in the list so that
    // those earlier lines cannot satisfy it.
    for (const char* line : {" computeAlphaKDTreeHiRes - location 1", " computeAlphaKDTreeHiRes - location 2",
                             " computeAlphaKDTreeHiRes - location 3", " computeAlphaKDTreeHiRes - location 4a",
                             " computeAlphaKDTreeHiRes - location 4d", " computeAlphaKDTreeHiRes - location 4n",
                             " start ", " computeAlphaKDTreeHiRes - location 4",
                             " computeAlphaKDTreeHiRes - location 5", " computeAlphaKDTreeHiRes - done"}) {
        const size_t next = trace.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << " in " << trace;
        at = next + 1;
    }
}

TEST(HiResPhase, SmoothingWithAStrengthStaysAMatte) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 510, 120, 3, 9));
    prepareDirectPhaseCall();
    computeAlphaKDTreeHiRes(&run.rec, true, 0.3f);
    const kvsynth::AlphaScore s = kvsynth::scoreAlpha(run.c, run.trimap.data(), run.c.width);
    // A loose bound, against 6.0 for the unsmoothed soft edge above: it catches a ruined matte,
    // not small losses from smoothing.
    EXPECT_LT(s.meanAbs, 25.0);
}

TEST(HiResPhase, FlatPicturesAreSolvedWithoutReadingOutsideThePlanes) {
    // Too few rows to reduce (0 rows, or fewer than the colour model's 3):
    // the phase solves at the region's own size.
    struct Case {
        int w, h;
    };
    // Halved, the heights 5, 1 and 2 become 2, 0 and 1, all below 3, while 9 becomes 4 and stays
    // above that limit.
    const Case cases[] = {{1200, 5}, {5000, 1}, {1500, 2}, {2000, 9}};
    kvSetQuickMode(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        kvsynth::Composite comp;
        comp.width = c.w;
        comp.height = c.h;
        comp.bgra.assign(size_t(c.w * c.h * 4), 255);
        comp.trimap.assign(size_t(c.w * c.h), kvsynth::kCompute);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint8_t* p = &comp.bgra[size_t((y * c.w + x) * 4)];
                // The ramp covers the middle third: at width 1200 it is 0 up to x = 400, 127 at
                // 600 and 255 from 800. The marks end at 300 and resume at 900, so the whole ramp
                // lies among the unknown pixels. The max keeps the divisor above zero for very
                // narrow pictures.
                const int v = std::clamp((x - c.w / 3) * 255 / std::max(1, c.w / 3), 0, 255);
                p[0] = p[1] = p[2] = uint8_t(v);
                if (x < c.w / 4) comp.trimap[size_t(y * c.w + x)] = kvsynth::kKeep;
                if (x >= 3 * c.w / 4) comp.trimap[size_t(y * c.w + x)] = kvsynth::kCut;
            }
        RecordRun run(comp);
        ASSERT_EQ(kvKeepCutToAlpha(&run.rec, 1), ENGINE_OK);
        int odd = 0;
        for (int i = 0; i < c.w * c.h; ++i) {
            const uint8_t v = run.trimap[size_t(i)], t = comp.trimap[size_t(i)];
            // Marks must come back byte for byte. All other pixels hold computed alpha, whose
            // lowest bit must be clear, and one total over the picture reports any that break
            // this.
            if (t == kvsynth::kKeep || t == kvsynth::kCut) EXPECT_EQ(v, t);
            else odd += v & 1;
        }
        EXPECT_EQ(odd, 0);
    }
    kvSetQuickMode(1);
}

}  // namespace
