#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "compute/compute_entry.h"
#include "compute/phases.h"
#include "compute/test_seams.h"
#include "core/trace_log.h"
#include "kv_select.h"
#include "select_fixture.h"
#include "tools/smart_paint.h"

namespace {

enum class Fault { None, Int102, Matrix, Memory, Text };

// What the phase saw, and what it does to the region.
struct PhaseProbe {
    enum Which { NotRun, HiRes, Pyramid } which = NotRun;
    int calls = 0;
    KVPSStructMsk2 seen{};
    bool smooth = false;
    float strength = 0.0f;
    int decimation = -1;
    std::vector<uint8_t> backupSeen;
    // Written over every region pixel, marks included, as a careless phase
    // would; 0 leaves the trimap alone.
    uint8_t scribble = 100;
    Fault fault = Fault::None;
};

PhaseProbe* g_probe = nullptr;

void probePhase(PhaseProbe::Which which, KVPSStructMsk2* rec, bool smooth, float strength) {
    PhaseProbe& p = *g_probe;
    p.which = which;
    ++p.calls;
    p.seen = *rec;
    p.smooth = smooth;
    p.strength = strength;
    p.decimation = decimationFactor;
    p.backupSeen.clear();
    for (int y = 0; y < rec->roiHeight; ++y)
        for (int x = 0; x < rec->roiWidth; ++x)
            p.backupSeen.push_back(rec->marksBackup[size_t(rec->roiY + y) * rec->marksBackupStep + rec->roiX + x]);
    if (p.scribble)
        for (int y = 0; y < rec->roiHeight; ++y)
            std::memset(rec->trimap + size_t(rec->roiY + y) * rec->trimapStep + rec->roiX, p.scribble,
                        size_t(rec->roiWidth));
    decimationFactor = 5;  // a phase leaves its own factor behind
    switch (p.fault) {
    case Fault::None: return;
    case Fault::Int102: throw int(102);
    case Fault::Matrix: cv::error(cv::Error::StsBadArg, "probe", "probe", "probe", 0);
    case Fault::Memory: throw std::bad_alloc();
    case Fault::Text: throw "probe failure";
    }
}

void hiResProbe(KVPSStructMsk2* rec, bool smooth, float strength) {
    probePhase(PhaseProbe::HiRes, rec, smooth, strength);
}
void pyramidProbe(KVPSStructMsk2* rec, bool smooth, float strength) {
    probePhase(PhaseProbe::Pyramid, rec, smooth, strength);
}

class SmartPaint : public testing::Test {
protected:
    void SetUp() override {
        saved_ = computePhaseTableForTesting();
        computePhaseTableForTesting().kdTreeHiRes = &hiResProbe;
        computePhaseTableForTesting().originalPyramid = &pyramidProbe;
        g_probe = &probe;
        clearTraceLog();
    }
    void TearDown() override {
        computePhaseTableForTesting() = saved_;
        g_probe = nullptr;
        decimationFactor = kEntryDecimationFactor;
    }

    PhaseProbe probe;

private:
    ComputePhaseTable saved_{};
};

// Left half KEEP, right half CUT, one column of custom marks; one vertical
// stroke at x = 30 in the backup.
struct MarkedScene : MaskScene {
    static constexpr int kStrokeX = 30;
    MarkedScene() : MaskScene(64, 40) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) t(x, y) = x < 32 ? 255 : 1;
        for (int y = 0; y < height; ++y) t(60, y) = 201;
        for (int y = 0; y < height; ++y) b(kStrokeX, y) = 255;
    }
    uint8_t original(int x) const { return x == 60 ? 201 : x < 32 ? 255 : 1; }
};

TEST(SmartPaintWindow, RadiusIsTheIntegerPartOfOnePointTwoBrushes) {
    const std::pair<int, int> cases[] = {{10, 12}, {1, 1}, {0, 0}, {5, 6}, {4, 4}, {100, 120}};
    for (auto [brush, k] : cases) EXPECT_EQ(kvtools::smartPaintWindowRadius(brush), k) << brush;
}

TEST_F(SmartPaint, GrowsTheRegionAndWritesItBack) {
    struct Case {
        int W, H;
        int x, y, w, h;
        int gx, gy, gw, gh;
    };
    const Case cases[] = {
        // 2000 x 1200: half 1600, gx = max(2240, 3400), gy = max(2240, 2040):
        // margins 1700 and 1120, cut at the right and bottom edges.
        {3800, 2400, 1800, 1200, 2000, 1200, 100, 80, 3700, 2320},
        // 200 x 120: half 160, gx = max(224, 340) -> margin 170, gy = max(224,
        // 204) -> margin 112.
        {1000, 800, 400, 300, 200, 120, 230, 188, 540, 344},
        // At the left edge the width is kept by extending to the right.
        {1000, 800, 0, 300, 200, 120, 0, 188, 540, 344},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        probe = PhaseProbe{};
        MaskScene s(c.W, c.H);
        s.rec.roiX = c.x, s.rec.roiY = c.y, s.rec.roiWidth = c.w, s.rec.roiHeight = c.h;
        EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, 2, 0.5f), 1);
        EXPECT_EQ(s.rec.roiX, c.gx);
        EXPECT_EQ(s.rec.roiY, c.gy);
        EXPECT_EQ(s.rec.roiWidth, c.gw);
        EXPECT_EQ(s.rec.roiHeight, c.gh);
        EXPECT_EQ(probe.seen.roiX, c.gx);
        EXPECT_EQ(probe.seen.roiWidth, c.gw);
        EXPECT_EQ(probe.seen.regionMode, 4);
        EXPECT_TRUE(probe.smooth);
        EXPECT_EQ(probe.strength, 0.5f);
        // Outside the grown region nothing is touched.
        EXPECT_EQ(s.t(c.gx, c.gy - 1), 126);
        if (c.gx + c.gw < c.W) {
            EXPECT_EQ(s.t(c.gx + c.gw, c.gy), 126);
        }
        EXPECT_EQ(s.t(c.gx, c.gy), 100);
    }
}

// Area 1500 x 1500 after growth takes the high-resolution phase; one pixel
// less (1501 x 1499, the whole picture, so growth cannot enlarge it) the
// pyramid phase.
TEST_F(SmartPaint, PhaseChosenByTheGrownArea) {
    struct Case {
        int w, h;
        PhaseProbe::Which which;
    };
    const Case cases[] = {{1500, 1500, PhaseProbe::HiRes}, {1501, 1499, PhaseProbe::Pyramid}};
    for (const auto& c : cases) {
        probe = PhaseProbe{};
        probe.scribble = 0;
        MaskScene s(c.w, c.h);
        EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, 0, 1.0f), 1);
        EXPECT_EQ(int64_t(s.rec.roiWidth) * s.rec.roiHeight, int64_t(c.w) * c.h);
        EXPECT_EQ(probe.which, c.which) << c.w << "x" << c.h;
        EXPECT_EQ(probe.calls, 1);
    }
}

// Marks within k = 12 pixels of the stroke (brush 10) are released to the
// phase; the stroke and every mark further away come back with its value,
// even though the phase wrote over them.
TEST_F(SmartPaint, ReleasesMarksNearStrokesOnlyAndUserMarksSurvive) {
    MarkedScene s;
    EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, 10, 1.0f), 1);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int d = std::abs(x - MarkedScene::kStrokeX);
            const uint8_t want = (d == 0 || d > 12) ? s.original(x) : 100;
            ASSERT_EQ(s.t(x, y), want) << x << "," << y;
        }
    // The phase saw the prepared marks in the backup: released ones even.
    for (int x = 0; x < s.width; ++x) {
        const int d = std::abs(x - MarkedScene::kStrokeX);
        const uint8_t released = uint8_t(s.original(x) & 0xFE);
        EXPECT_EQ(probe.backupSeen[size_t(x)], (d == 0 || d > 12) ? s.original(x) : released) << x;
    }
    // ... and the backup keeps them.
    EXPECT_EQ(s.b(MarkedScene::kStrokeX - 5, 3), 254);
    EXPECT_EQ(s.b(MarkedScene::kStrokeX + 5, 3), 0);
    EXPECT_EQ(s.b(MarkedScene::kStrokeX + 20, 3), 1);
}

TEST_F(SmartPaint, BrushOneReleasesAThreeByThreeWindow) {
    MarkedScene s;
    EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, 1, 1.0f), 1);
    for (int x = 0; x < s.width; ++x) {
        const int d = std::abs(x - MarkedScene::kStrokeX);
        EXPECT_EQ(s.t(x, 7), (d == 1) ? 100 : s.original(x)) << x;
    }
}

TEST_F(SmartPaint, WorkingDownscaleIsBackToNineAfterwards) {
    MarkedScene s;
    decimationFactor = 3;
    EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, 1, 1.0f), 1);
    EXPECT_EQ(probe.decimation, 3);  // the phase starts from what the caller set
    EXPECT_EQ(decimationFactor, 9);
}

// A failure inside the phase: the result says what happened, the marks far
// from the stroke are whole, no computed byte looks like a mark, and the
// marks near the stroke stay released.
TEST_F(SmartPaint, FailuresInsideThePhase) {
    struct Case {
        Fault fault;
        int result;
        const char* trace;
    };
    const Case cases[] = {
        {Fault::Int102, 102, nullptr},
        {Fault::Matrix, -6, "Out of System Memory !! \nPlease close unused applications or try smaller pictures."},
        {Fault::Memory, -6, "Out of System Memory !! \nPlease close unused applications or try smaller pictures."},
        {Fault::Text, -6, "Unknown Engine Error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        clearTraceLog();
        probe = PhaseProbe{};
        probe.fault = c.fault;
        probe.scribble = 77;
        MarkedScene s;
        EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, 10, 1.0f), c.result);
        if (c.trace) {
            EXPECT_NE(std::string(traceLogText()).find(c.trace), std::string::npos);
        }
        EXPECT_EQ(decimationFactor, 9);
        // Released marks and the phase's scribble are gone: the trimap is as it was.
        for (int x = 0; x < s.width; ++x) EXPECT_EQ(s.t(x, 9), s.original(x)) << x;
    }
}

TEST_F(SmartPaint, FailingPhaseIsAFailureWithText) {
    computePhaseTableForTesting().originalPyramid = [](KVPSStructMsk2*, bool, float) { throw "phase failed"; };
    MarkedScene s;
    EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, 3, 1.0f), -6);
    EXPECT_NE(std::string(traceLogText()).find("Unknown Engine Error."), std::string::npos);
    EXPECT_EQ(s.t(5, 5), 255);
    EXPECT_EQ(s.t(50, 5), 1);
}

TEST_F(SmartPaint, RefusesUnusableRecordsUntouched) {
    auto region = [](MaskScene& s, int x, int y, int w, int h) {
        s.rec.roiX = x, s.rec.roiY = y, s.rec.roiWidth = w, s.rec.roiHeight = h;
    };
    struct Case {
        const char* what;
        void (*spoil)(MaskScene&);
        int brush;
    };
    const Case cases[] = {
        {"region outside", [](MaskScene& s) { s.rec.roiX = 60; }, 3},
        {"empty region", [](MaskScene& s) { s.rec.roiWidth = 0; }, 3},
        {"no backup", [](MaskScene& s) { s.rec.marksBackup = nullptr; }, 3},
        {"short trimap step", [](MaskScene& s) { s.rec.trimapStep = 10; }, 3},
        {"no picture", [](MaskScene& s) { s.rec.image = nullptr; }, 3},
        {"negative brush", [](MaskScene&) {}, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MarkedScene s;
        region(s, 10, 10, 20, 20);
        c.spoil(s);
        const KVPSStructMsk2 before = s.rec;
        const auto trimap = s.trimap, backup = s.backup;
        EXPECT_EQ(kvSmartPaintAlphaSmooth(&s.rec, c.brush, 1.0f), -6);
        EXPECT_EQ(std::memcmp(&before, &s.rec, sizeof before), 0);
        EXPECT_EQ(s.trimap, trimap);
        EXPECT_EQ(s.backup, backup);
        EXPECT_EQ(probe.calls, 0);
    }
    EXPECT_EQ(kvSmartPaintAlphaSmooth(nullptr, 3, 1.0f), -6);
}

// Two thick strokes in region coordinates, then a smart paint with brush 1
// and the working downscale taken from the region's width.
TEST_F(SmartPaint, DrawnStrokesRunTheSmartPaint) {
    MaskScene s(400, 300, 126);
    s.rec.roiX = 0, s.rec.roiY = 0, s.rec.roiWidth = 400, s.rec.roiHeight = 300;
    probe.scribble = 0;
    const int result = kvtools::drawSmartPaintStrokes(&s.rec, 50, 100, 255, 150, 100, 12345, 250, 50, 1, 250, 250);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.decimation, 4);  // 400 / 100
    EXPECT_EQ(probe.strength, 1.0f);
    EXPECT_EQ(s.t(100, 100), 255);
    EXPECT_EQ(s.t(100, 120), 255);  // thickness 41: 20 each side
    EXPECT_EQ(s.t(100, 125), 126);
    EXPECT_EQ(s.t(250, 150), 1);
    EXPECT_EQ(s.b(250, 150), 1);  // the backup holds the prepared marks
    EXPECT_EQ(s.b(100, 100), 255);
    EXPECT_EQ(decimationFactor, 9);
}

TEST_F(SmartPaint, DrawnStrokesCapTheDownscaleAtThirty) {
    MaskScene s(3200, 20, 126);
    probe.scribble = 0;
    EXPECT_EQ(kvtools::drawSmartPaintStrokes(&s.rec, 0, 0, 255, 10, 0, 0, 0, 10, 1, 10, 10), 1);
    EXPECT_EQ(probe.decimation, 30);
}

}  // namespace
