/*
 * Drives kvKeepCutToAlpha with fake phases in place of the real ones and checks what it does
 * around them: growing the region, choosing a phase, restoring marks, merging old and new alpha,
 * recovering colours and turning exceptions into result codes. The fixture installs the fakes in
 * the phase table and points g_script at its own PhaseScript. A test fills a Picture and that
 * script, makes the call, then compares the record, the planes, the script or the trace log. Quick
 * mode is on at load, so the fixture switches it off and the quick tests switch it on again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/core.hpp>

#include "compute/compute_entry.h"
#include "compute/mask_byte.h"
#include "compute/phases.h"
#include "compute/region_growth.h"
#include "compute/test_seams.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_compute.h"
#include "support/mask_record.h"
#include "support/recording_progress.h"

namespace {

// Planes of one picture with a record pointing at them.
struct Picture {
    int width, height;
    // rec holds raw pointers into these vectors. They must keep their size after construction, and
    // a copied Picture would carry a record that still points at the first one's planes.
    std::vector<uint8_t> image, trimap, colour, backup;
    KVPSStructMsk2 rec{};

    Picture(int w, int h, uint8_t mark = kMaskCompute)
        : width(w),
          height(h),
          image(size_t(w) * h * 4, 90),
          trimap(size_t(w) * h, mark),
          colour(size_t(w) * h * 4, 7),
          backup(size_t(w) * h, 0) {
        rec = kvtest::packedRecord(w, h, image.data(), trimap.data(), backup.data(), colour.data());
    }

    // Changes the record and touches no plane. The entry can write a grown region back into the
    // same fields, so a test that repeats a call has to set the region again.
    void setRegion(int x, int y, int w, int h) {
        rec.roiX = x;
        rec.roiY = y;
        rec.roiWidth = w;
        rec.roiHeight = h;
    }

    uint8_t& at(int x, int y) { return trimap[size_t(y) * width + x]; }
};

// What the fake phases saw and what they are told to do.
struct PhaseScript {
    std::string ran;
    // true and 99 serve as untouched values: the pyramid and quick fakes receive neither argument
    // and leave them as they are.
    bool smooth = true;
    float strength = 99.0f;
    int factorSeen = -1;
    int recoveryCalls = 0;
    bool recoveryRegionFlag = false;
    int recoveryResult = ENGINE_OK;
    // Written into every trimap byte of the region (-1: nothing).
    int writeValue = -1;
    std::vector<uint8_t> writeRegion;  // per-pixel values of the region, if not empty
    enum class Raise { Nothing, Int, BadAlloc, OpenCv, Text, ProgressTick } raise = Raise::Nothing;
    int raisedCode = 0;
};

// The phase table holds plain functions without a context argument, so the fakes reach the running
// test through this pointer. It is set from SetUp to TearDown and null otherwise.
PhaseScript* g_script = nullptr;

// Writes the region first and raises afterwards, so a failing phase leaves altered bytes that the
// entry has to undo. The region is read from the record during the call, when it has already been
// grown. writeRegion goes before writeValue and is indexed with roiWidth, so it must hold a value
// for each pixel of that region.
void actOnRegion(KVPSStructMsk2* rec) {
    PhaseScript& s = *g_script;
    s.factorSeen = decimationFactor;
    for (int y = 0; y < rec->roiHeight; ++y)
        for (int x = 0; x < rec->roiWidth; ++x) {
            uint8_t& t = rec->trimap[size_t(rec->roiY + y) * rec->trimapStep + rec->roiX + x];
            if (!s.writeRegion.empty()) t = s.writeRegion[size_t(y) * rec->roiWidth + x];
            else if (s.writeValue >= 0) t = uint8_t(s.writeValue);
        }
    switch (s.raise) {
    case PhaseScript::Raise::Nothing: break;
    case PhaseScript::Raise::Int: throw int(s.raisedCode);
    case PhaseScript::Raise::BadAlloc: throw std::bad_alloc();
    case PhaseScript::Raise::OpenCv: (void)cv::Mat(-1, -1, CV_8UC1); break;
    case PhaseScript::Raise::Text: throw "resize failed";
    // Ends in an exception only when the record's callback throws; otherwise the phase returns
    // normally, which the progress test relies on.
    case PhaseScript::Raise::ProgressTick: progressStackTick(); break;
    }
}

void fakeHiRes(KVPSStructMsk2* rec, bool smooth, float strength) {
    g_script->ran = "hires";
    g_script->smooth = smooth;
    g_script->strength = strength;
    actOnRegion(rec);
}

void fakeOriginal(KVPSStructMsk2* rec, bool smooth, float strength) {
    g_script->ran = "original";
    g_script->smooth = smooth;
    g_script->strength = strength;
    actOnRegion(rec);
}

void fakePyramid(KVPSStructMsk2* rec) {
    g_script->ran = "pyramid";
    actOnRegion(rec);
}

// The quick compute rewrites every pixel of the picture.
void fakeQuick(KVPSStructMsk2* rec) {
    g_script->ran = "quick";
    g_script->factorSeen = decimationFactor;
    if (g_script->writeValue >= 0)
        for (int y = 0; y < rec->height; ++y)
            std::memset(rec->trimap + size_t(y) * rec->trimapStep, g_script->writeValue, size_t(rec->width));
    if (g_script->raise == PhaseScript::Raise::Int) throw int(g_script->raisedCode);
    if (g_script->raise == PhaseScript::Raise::BadAlloc) throw std::bad_alloc();
}

int fakeRecovery(KVPSStructMsk2*, bool regionMode) {
    ++g_script->recoveryCalls;
    g_script->recoveryRegionFlag = regionMode;
    return g_script->recoveryResult;
}

class ComputeEntry : public ::testing::Test {
protected:
    void SetUp() override {
        savedTable_ = computePhaseTableForTesting();
        savedQuick_ = quickMode;
        g_script = &script;
        computePhaseTableForTesting() = {&fakeQuick, &fakeHiRes, &fakeOriginal, &fakePyramid, &fakeRecovery};
        kvSetQuickMode(0);
        clearTraceLog();
    }
    void TearDown() override {
        computePhaseTableForTesting() = savedTable_;
        quickMode = savedQuick_;
        g_script = nullptr;
        // Drops the callback, as it may point at a RecordingProgress that was local to the
        // finished test.
        progressStackReset(nullptr, nullptr);
    }

    static std::string trace() { return traceLogText(); }

    PhaseScript script;

private:
    ComputePhaseTable savedTable_{};
    uint8_t savedQuick_ = 1;
};

// ---------------------------------------------------------------------------

TEST(ComputeEntryLoad, QuickModeIsOnAtLoadAndDecimationFactorZero) {
    // Stands outside the fixture because SetUp switches quick mode off. It also comes before the
    // tests that assign decimationFactor, which TearDown does not put back.
    EXPECT_EQ(quickMode, 1);
    EXPECT_EQ(decimationFactor, 0);
}

// A 100x100 region gets a margin of 85 on both sides: 450 - 85 = 365 and 100 + 170 = 270. From x =
// 10 the start would be -75; it moves to 0 and the width stays 270. From 950 with side 50 the
// margin is 42, and the region is cut where the picture ends: 1000 - 908 = 92.
TEST(RegionGrowth, GrowsByTheSinglePrecisionMargins) {
    struct Case {
        ComputeRegion in;
        int W, H;
        ComputeRegion out;
    };
    // A region is left alone once both sides reach 1500: 1500x1500 stays, while 1500x1499 gets
    // margins of 1275 and 1274 and becomes 4050x4047. Width and height can grow by different
    // amounts, as their margins differ.
    const Case cases[] = {
        {{450, 450, 100, 100}, 1000, 1000, {365, 365, 270, 270}},
        {{10, 10, 100, 100}, 1000, 1000, {0, 0, 270, 270}},    // shifted, not cut
        {{950, 950, 50, 50}, 1000, 1000, {908, 908, 92, 92}},  // cut at right and bottom
        {{500, 500, 1, 1}, 1000, 1000, {500, 500, 1, 1}},      // margins of 0
        {{0, 0, 1000, 1000}, 1000, 1000, {0, 0, 1000, 1000}},
        {{100, 200, 2000, 300}, 4000, 3000, {0, 0, 4000, 1910}},  // one small side grows both
        {{0, 0, 1500, 1500}, 4000, 3000, {0, 0, 1500, 1500}},     // large enough: untouched
        {{2000, 2000, 1500, 1499}, 8000, 8000, {725, 726, 4050, 4047}},
        // 2000 x 1200: half 1600, gx 3400, gy 2240: margins 1700 and 1120.
        {{3000, 2000, 2000, 1200}, 10000, 8000, {1300, 880, 5400, 3440}},
        // A margin is limited by the picture's side before halving.
        {{500, 400, 2000, 1200}, 3000, 2000, {0, 0, 3000, 2000}},
        {{100, 100, 1500, 1500}, 4000, 4000, {100, 100, 1500, 1500}},
        // At the left edge the width is kept by extending to the right.
        {{0, 300, 200, 120}, 1000, 800, {0, 188, 540, 344}},
    };
    for (const Case& c : cases) {
        const ComputeRegion g = growRegion(c.in, c.W, c.H);
        EXPECT_EQ(g.x, c.out.x) << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height;
        EXPECT_EQ(g.y, c.out.y) << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height;
        EXPECT_EQ(g.width, c.out.width) << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height;
        EXPECT_EQ(g.height, c.out.height) << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height;
    }
}

TEST_F(ComputeEntry, WritesTheGrownRegionBackAndStartsPhasesFromFactorNine) {
    Picture p(1000, 1000);
    p.setRegion(450, 450, 100, 100);
    p.rec.regionMode = 4;
    // Stands for a value left by an earlier call: the entry must set 9 itself before the phase
    // runs.
    decimationFactor = 3;
    EXPECT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
    EXPECT_EQ(p.rec.roiX, 365);
    EXPECT_EQ(p.rec.roiY, 365);
    EXPECT_EQ(p.rec.roiWidth, 270);
    EXPECT_EQ(p.rec.roiHeight, 270);
    EXPECT_EQ(script.factorSeen, 9);
}

struct DispatchCase {
    int hiRes, regionMode, W, H;
    const char* phase;
    float strength;
    const char* lines;
};

// With hiRes 1 in region mode, an area from 2,250,000 selects the high-resolution phase and one
// pixel less the original one, both with strength -1. With hiRes 0 or 2 the limit is 937,024,
// between the pyramid phase and the original one with strength 0. With region mode 0 even 64x48
// goes to the high-resolution or pyramid phase. Strength 99 in the table means that the phase is
// given none.
TEST_F(ComputeEntry, ChoosesThePhaseByQualityModeAndGrownArea) {
    // Whole-picture regions of these sizes stay as they are, so the grown
    // area is the picture's: 1500x1500 = 2,250,000, 1499x1501 = 2,249,999,
    // 968x968 = 937,024, 967x969 = 937,023.
    const DispatchCase cases[] = {
        {1, 4, 1500, 1500, "hires", -1.0f, "computeAlphaKDTreeHiRes start- 2computeAlphaKDTreeHiRes sucessful - 2"},
        {1, 4, 1499, 1501, "original", -1.0f,
         "computeAlphaOriginalPyramid start- 1computeAlphaOriginalPyramid sucessful - 1"},
        {1, 0, 64, 48, "hires", 0.0f, "computeAlphaKDTreeHiRes start - 4computeAlphaKDTreeHiRes sucessful - 4"},
        {0, 4, 968, 968, "pyramid", 99.0f,
         "computeAlphaKDTreePyramid start - 7computeAlphaKDTreePyramid sucessful - 7"},
        {0, 4, 967, 969, "original", 0.0f,
         "computeAlphaOriginalPyramid start - 5computeAlphaOriginalPyramid sucessful - 5"},
        {0, 0, 64, 48, "pyramid", 99.0f, "computeAlphaKDTreePyramid start - 8computeAlphaKDTreePyramid sucessful - 8"},
        {2, 4, 968, 968, "pyramid", 99.0f,
         "computeAlphaKDTreePyramid start - 7computeAlphaKDTreePyramid sucessful - 7"},
        {2, 4, 967, 969, "original", 0.0f,
         "computeAlphaOriginalPyramid start - 5computeAlphaOriginalPyramid sucessful - 5"},
        {2, 0, 64, 48, "pyramid", 99.0f, "computeAlphaKDTreePyramid start - 8computeAlphaKDTreePyramid sucessful - 8"},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.hiRes) + " " + std::to_string(c.regionMode) + " " + std::to_string(c.W) + "x" +
                     std::to_string(c.H));
        Picture p(c.W, c.H);
        p.rec.regionMode = c.regionMode;
        // Assigning a fresh script keeps the object in place, so g_script stays valid while ran
        // and strength from the previous case are cleared.
        script = PhaseScript{};
        clearTraceLog();
        EXPECT_EQ(kvKeepCutToAlpha(&p.rec, c.hiRes), ENGINE_OK);
        EXPECT_EQ(int64_t(p.rec.roiWidth) * p.rec.roiHeight, int64_t(c.W) * c.H);
        EXPECT_EQ(script.ran, c.phase);
        // The high-resolution and original phases must be given smooth = false; the pyramid fake
        // leaves the preset true.
        EXPECT_FALSE(script.smooth && script.ran != "pyramid");
        EXPECT_EQ(script.strength, c.strength);
        EXPECT_EQ(trace(), c.lines);
    }
}

TEST_F(ComputeEntry, RegionModeBacksUpTheWholeTrimapBeforeThePhase) {
    Picture p(120, 90);
    std::mt19937 rng(5);
    for (auto& v : p.trimap) v = uint8_t(rng());
    const std::vector<uint8_t> before = p.trimap;
    p.setRegion(10, 10, 20, 20);
    p.rec.regionMode = 4;
    // If the backup were taken after the phase, the grown region would hold 40 there in place of
    // the random bytes.
    script.writeValue = 40;
    ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 0), ENGINE_OK);
    EXPECT_EQ(p.backup, before);
}

TEST_F(ComputeEntry, WholePictureModeLeavesTheBackupToTheCaller) {
    Picture p(40, 30);
    // The backup says keep everywhere while the trimap says compute. In this mode the entry reads
    // the marks from the backup and does not fill it, so the caller has to copy the trimap there
    // before the call.
    std::fill(p.backup.begin(), p.backup.end(), uint8_t(kMaskKeep));
    p.rec.regionMode = 0;
    script.writeValue = 40;
    ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
    for (uint8_t v : p.backup) ASSERT_EQ(v, kMaskKeep);
    for (uint8_t v : p.trimap) ASSERT_EQ(v, kMaskKeep);  // restored from the caller's backup
}

struct MergeCase {
    uint8_t before;  // trimap byte before the compute (so also the backup)
    uint8_t phase;   // what the phase wrote
    int mergeMode;
    int regionMode;
    uint8_t after;
};

TEST_F(ComputeEntry, RestoresMarksAndMergesOldAndNewAlpha) {
    // Region mode merges old and new: mode 0 keeps the lower alpha (80 and 200 give 80), mode 1
    // the higher (200) and mode 2 the new one. The lowest bit of a computed alpha is cleared, so
    // 201 becomes 200 and 39 becomes 38. The marks 255, 1 and 3 come back whatever the phase
    // wrote. With region mode 0 there is no merging: 80 and 200 in mode 0 give 200.
    const MergeCase cases[] = {
        {80, 200, 0, 4, 80},   {80, 200, 1, 4, 200}, {80, 200, 2, 4, 200}, {200, 80, 0, 4, 80},  {200, 80, 1, 4, 200},
        {126, 200, 0, 4, 126}, {126, 40, 1, 4, 126}, {126, 40, 0, 4, 40},  {255, 0, 0, 4, 255},  {255, 17, 1, 4, 255},
        {1, 200, 1, 4, 1},     {3, 200, 0, 4, 3},    {80, 201, 2, 4, 200}, {80, 201, 1, 4, 200}, {80, 201, 0, 4, 80},
        {80, 39, 0, 4, 38},    {80, 200, 0, 0, 200}, {80, 201, 1, 0, 200}, {255, 0, 0, 0, 255},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.phase) + " merge " +
                     std::to_string(c.mergeMode) + " region " + std::to_string(c.regionMode));
        Picture p(30, 20, c.before);
        if (c.regionMode == 0) p.backup = p.trimap;  // the editor's own copy
        p.rec.regionMode = c.regionMode;
        p.rec.mergeMode = c.mergeMode;
        script = PhaseScript{};
        script.writeValue = c.phase;
        ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 0), ENGINE_OK);
        EXPECT_EQ(p.at(7, 5), c.after);
        EXPECT_EQ(p.at(29, 19), c.after);
    }
}

TEST_F(ComputeEntry, NoUnmarkedByteLeftOddAndMarksByteExact) {
    for (int mergeMode : {0, 1, 2}) {
        SCOPED_TRACE(mergeMode);
        Picture p(200, 160);
        std::mt19937 rng(17 + mergeMode);
        for (auto& v : p.trimap) v = uint8_t(rng());
        const std::vector<uint8_t> before = p.trimap;
        p.setRegion(60, 50, 30, 30);
        p.rec.regionMode = 4;
        p.rec.mergeMode = mergeMode;
        script = PhaseScript{};
        // The phase writes nothing in this run; it serves to learn the grown region, which gives
        // writeRegion its size.
        ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
        const ComputeRegion g{p.rec.roiX, p.rec.roiY, p.rec.roiWidth, p.rec.roiHeight};
        script.writeRegion.resize(size_t(g.width) * g.height);
        for (auto& v : script.writeRegion) v = uint8_t(rng());
        // Second run over the same grown region with random phase output.
        p.trimap = before;
        // The record now holds the grown region, which could be grown once more; starting from the
        // first region again brings back the same g.
        p.setRegion(60, 50, 30, 30);
        ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t was = before[size_t(y) * p.width + x], now = p.at(x, y);
                const bool inside = x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
                if (!inside || isUserMark(was)) ASSERT_EQ(now, was) << x << "," << y;
                else ASSERT_EQ(now & 1, 0) << x << "," << y;
            }
    }
}

struct FailureCase {
    PhaseScript::Raise raise;
    int code;
    int expected;
    bool failureText;
};

TEST_F(ComputeEntry, MapsEveryFailureToItsResultAndRestoresTheMarks) {
    // The numbers 102 and 125 pass through as results, while -5 and -1 are translated. The other
    // exceptions, a string or one from the progress callback included, end as ENGINE_ERR_LOGGED
    // with the out-of-memory text in the trace.
    const FailureCase cases[] = {
        {PhaseScript::Raise::Int, -5, ENGINE_ERR_FEW_MARKS, false},
        {PhaseScript::Raise::Int, -1, ENGINE_ERR_TOO_LARGE, false},
        {PhaseScript::Raise::Int, 102, 102, false},
        {PhaseScript::Raise::Int, 125, 125, false},
        {PhaseScript::Raise::BadAlloc, 0, ENGINE_ERR_LOGGED, true},
        {PhaseScript::Raise::OpenCv, 0, ENGINE_ERR_LOGGED, true},
        {PhaseScript::Raise::Text, 0, ENGINE_ERR_LOGGED, true},
        {PhaseScript::Raise::ProgressTick, 0, ENGINE_ERR_LOGGED, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(int(c.raise) * 1000 + c.code);
        Picture p(64, 64, 100);
        for (int x = 0; x < 64; ++x) {
            p.at(x, 0) = kMaskKeep;
            p.at(x, 63) = kMaskCut;
            // Rolling back has to copy the old bytes as they were: if this 9 went through the
            // clearing of the lowest bit, it would come back as 8.
            p.at(x, 20) = 9;  // an odd byte that is neither mark
        }
        const std::vector<uint8_t> before = p.trimap;
        p.rec.regionMode = 4;
        p.rec.mergeMode = 0;
        // Recovery is asked for, so zero recovery calls show that a failed phase skips it.
        p.rec.recoverFg = 1;
        RecordingProgress progress;
        progress.throwAtCall = 0;
        p.rec.progress = &RecordingProgress::callback;
        p.rec.progressUser = &progress;
        script = PhaseScript{};
        script.writeValue = 131;
        script.raise = c.raise;
        script.raisedCode = c.code;
        clearTraceLog();
        EXPECT_EQ(kvKeepCutToAlpha(&p.rec, 1), c.expected);
        EXPECT_EQ(script.recoveryCalls, 0);
        if (c.failureText)
            EXPECT_NE(
                trace().find("Out of System Memory !! \nPlease close unused applications or try smaller pictures."),
                std::string::npos);
        else EXPECT_EQ(trace().find("Out of System Memory"), std::string::npos);
        // The phase's alpha is gone too: a failed call leaves the matte as it was.
        EXPECT_EQ(p.trimap, before);
    }
}

TEST_F(ComputeEntry, ProgressGoesToTheRecordsCallback) {
    Picture p(32, 32);
    RecordingProgress progress;
    p.rec.progress = &RecordingProgress::callback;
    p.rec.progressUser = &progress;
    script.raise = PhaseScript::Raise::ProgressTick;
    progressStackReset(nullptr, nullptr);
    progressStackPush(0.5f);  // left over from an earlier call: the entry resets it
    ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
    EXPECT_EQ(progress.doneValues(), std::vector<int>{5000});
}

TEST_F(ComputeEntry, ColourRecoveryRunsWhenAskedAndItsFailureIsReported) {
    struct Case {
        uint8_t recoverFg;
        int regionMode;
        int recoveryResult;
        int expected;
    };
    // With recoverFg 0 the -1000 has no effect because recovery does not run. When it does run,
    // -1000 is reported as ENGINE_ERR_LOGGED, while -1 and 102 come out unchanged.
    const Case cases[] = {
        {0, 4, -1000, ENGINE_OK},
        {1, 4, ENGINE_OK, ENGINE_OK},
        {1, 0, ENGINE_OK, ENGINE_OK},
        {1, 4, -1000, ENGINE_ERR_LOGGED},
        {1, 4, -1, -1},
        {1, 0, 102, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.recoverFg) + " " + std::to_string(c.regionMode) + " " +
                     std::to_string(c.recoveryResult));
        Picture p(40, 40, 80);
        for (int x = 0; x < 40; ++x) p.at(x, 0) = kMaskKeep;
        // Needed for the cases with region mode 0, where marks and old alpha are restored from the
        // caller's copy.
        p.backup = p.trimap;
        p.rec.recoverFg = c.recoverFg;
        p.rec.regionMode = c.regionMode;
        p.rec.mergeMode = 0;
        script = PhaseScript{};
        script.writeValue = 201;
        script.recoveryResult = c.recoveryResult;
        EXPECT_EQ(kvKeepCutToAlpha(&p.rec, 0), c.expected);
        EXPECT_EQ(script.recoveryCalls, c.recoverFg ? 1 : 0);
        if (c.recoverFg) {
            EXPECT_EQ(script.recoveryRegionFlag, c.regionMode != 0);
        }
        EXPECT_EQ(p.at(5, 0), kMaskKeep);
        // Merged (lower alpha kept) on success in region mode; a failed
        // recovery puts the old alpha back, not the un-merged new one.
        const bool newAlpha = c.expected == ENGINE_OK && c.regionMode == 0;
        // The old alpha is 80 and the phase writes 201. Success on the whole picture gives 200,
        // the new value with its lowest bit cleared. Success in region mode merges to the lower
        // alpha, 80, and a failure also ends at 80, by restoring.
        EXPECT_EQ(p.at(5, 5), newAlpha ? 200 : 80);
    }
}

TEST_F(ComputeEntry, UnusableRecordsAreRefusedWithoutWritingAnything) {
    using Mutate = void (*)(KVPSStructMsk2&);
    // Each entry spoils one field of a record that is otherwise usable. roiY = 35 with a height of
    // 20 ends at 55, beyond the 40 rows, and trimapStep = 49 is shorter than a row of 50.
    const Mutate cases[] = {
        [](KVPSStructMsk2& r) { r.image = nullptr; },
        [](KVPSStructMsk2& r) { r.trimap = nullptr; },
        [](KVPSStructMsk2& r) { r.marksBackup = nullptr; },
        [](KVPSStructMsk2& r) { r.colour = nullptr; },
        [](KVPSStructMsk2& r) { r.width = 0; },
        [](KVPSStructMsk2& r) { r.height = -3; },
        [](KVPSStructMsk2& r) { r.trimapStep = r.width - 1; },
        [](KVPSStructMsk2& r) { r.roiWidth = 0; },
        [](KVPSStructMsk2& r) { r.roiX = -1; },
        [](KVPSStructMsk2& r) { r.roiY = r.height - 5; },
        [](KVPSStructMsk2& r) { r.roiX = 2147483600; },
    };
    for (int quick : {0, 1}) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            if (quick && i == 3) continue;  // the quick compute writes no colour
            SCOPED_TRACE(std::to_string(quick) + " case " + std::to_string(i));
            kvSetQuickMode(quick);
            Picture p(50, 40);
            p.setRegion(5, 5, 20, 20);
            p.rec.regionMode = 4;
            p.rec.recoverFg = 1;
            cases[i](p.rec);
            // Taken after the field is spoiled, so the comparison shows that the call itself left
            // the region alone.
            const KVPSStructMsk2 recBefore = p.rec;
            const std::vector<uint8_t> trimapBefore = p.trimap, backupBefore = p.backup;
            script = PhaseScript{};
            script.writeValue = 0;
            clearTraceLog();
            EXPECT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_ERR_LOGGED);
            EXPECT_EQ(p.rec.roiX, recBefore.roiX);
            EXPECT_EQ(p.rec.roiY, recBefore.roiY);
            EXPECT_EQ(p.rec.roiWidth, recBefore.roiWidth);
            EXPECT_EQ(p.rec.roiHeight, recBefore.roiHeight);
            EXPECT_EQ(p.trimap, trimapBefore);
            EXPECT_EQ(p.backup, backupBefore);
            EXPECT_TRUE(script.ran.empty());
            EXPECT_NE(trace().find("kvKeepCutToAlpha: "), std::string::npos);
        }
    }
    clearTraceLog();
    EXPECT_EQ(kvKeepCutToAlpha(nullptr, 1), ENGINE_ERR_LOGGED);
    EXPECT_NE(trace().find("kvKeepCutToAlpha: "), std::string::npos);
}

// --- quick mode ------------------------------------------------------------

TEST_F(ComputeEntry, QuickModeComputesWithoutGrowingAndRestoresTheRegion) {
    kvSetQuickMode(1);
    Picture p(100, 80, 60);
    for (int x = 0; x < 100; ++x) p.at(x, 3) = kMaskKeep;
    p.backup = p.trimap;
    p.setRegion(0, 0, 100, 80);
    p.rec.regionMode = 4;
    p.rec.mergeMode = 0;
    // A merge in mode 0 would keep the lower value, 60; the expected 200 is 201 with its lowest
    // bit cleared.
    script.writeValue = 201;
    decimationFactor = 4;
    ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
    EXPECT_EQ(script.ran, "quick");
    EXPECT_EQ(script.factorSeen, 9);
    EXPECT_EQ(p.at(10, 3), kMaskKeep);
    EXPECT_EQ(p.at(10, 10), 200);  // no merge in quick mode
}

TEST_F(ComputeEntry, QuickModeKeepsTheMarksOutsideASmallerRegion) {
    kvSetQuickMode(1);
    Picture p(100, 80, 60);
    for (int x = 0; x < 100; ++x) {
        p.at(x, 2) = kMaskKeep;
        p.at(x, 77) = kMaskCut;
    }
    p.setRegion(20, 30, 40, 20);
    p.backup = p.trimap;
    const std::vector<uint8_t> before = p.trimap;
    // The fake quick compute overwrites the whole picture, rows 2 and 77 included, although the
    // region covers rows 30 to 49. The marks must therefore be put back outside the region as
    // well, and unmarked bytes there become 200 too.
    script.writeValue = 201;
    ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
    EXPECT_EQ(p.rec.roiWidth, 40);
    for (size_t i = 0; i < before.size(); ++i) {
        if (isUserMark(before[i])) ASSERT_EQ(p.trimap[i], before[i]) << i;
        else ASSERT_EQ(p.trimap[i], 200) << i;
    }
}

TEST_F(ComputeEntry, QuickModeFailuresMapLikeTheFullCompute) {
    kvSetQuickMode(1);
    // The cast to int gives both tuples the same type, which the braced list needs for its element
    // type to be deduced.
    for (auto [raise, code, expected] : {std::tuple{PhaseScript::Raise::Int, 103, 103},
                                         std::tuple{PhaseScript::Raise::BadAlloc, 0, int(ENGINE_ERR_LOGGED)}}) {
        Picture p(50, 50, 60);
        for (int x = 0; x < 50; ++x) p.at(x, 49) = kMaskCut;
        p.setRegion(10, 10, 20, 20);
        p.backup = p.trimap;
        script = PhaseScript{};
        script.writeValue = 33;
        script.raise = raise;
        script.raisedCode = code;
        clearTraceLog();
        EXPECT_EQ(kvKeepCutToAlpha(&p.rec, 0), expected);
        EXPECT_EQ(trace().find("Out of System Memory") != std::string::npos, expected == ENGINE_ERR_LOGGED);
        // Both pixels checked lie outside the region of 10 to 29, so the rollback has to cover the
        // whole picture, which the fake had filled with 33.
        EXPECT_EQ(p.at(3, 49), kMaskCut);
        EXPECT_EQ(p.at(3, 3), 60);  // the old alpha, not what the failed compute wrote
    }
}

TEST_F(ComputeEntry, QuickModeSwitchTakesTheLowByte) {
    // The int is cut to its lowest byte: 0x100 gives 0 and so turns quick mode off, 0x101 gives 1,
    // and -1 gives 255. The last call leaves 255 in place, and the compute below shows that it
    // counts as on.
    kvSetQuickMode(0x100);
    EXPECT_EQ(quickMode, 0);
    kvSetQuickMode(0x101);
    EXPECT_EQ(quickMode, 1);
    kvSetQuickMode(-1);
    EXPECT_NE(quickMode, 0);
    Picture p(30, 30);
    script.writeValue = 40;
    ASSERT_EQ(kvKeepCutToAlpha(&p.rec, 1), ENGINE_OK);
    EXPECT_EQ(script.ran, "quick");
}

}  // namespace
