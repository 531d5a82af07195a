// kvRecoverDuringComputeOnly: the grid walk against a one-cell-at-a-time
// reference (colours and progress), pictures without partial pixels,
// empty pictures, progress failures, refused records and the quality of
// the recovered colours.
#include <gtest/gtest.h>

#include <iostream>

#include "core/trace_log.h"
#include "kvivarnel.h"
#include "recovery_fixture.h"
#include "support/recording_progress.h"
#include "synth/synthetic_composite.h"

namespace {

using rectest::Planes;

// The callback gets this value as the total on each report, and the last report must reach it
// exactly.
constexpr int kFull = 1000000;

// The longer side of 240 selects the 100 pixel cell. The 40 columns left over are not below a
// quarter cell (25), so they form a column of their own and the picture has 3 x 2 = 6 cells. Tests
// that count reports rely on this number, so changing the size changes them too.
kvsynth::Composite smallComposite(kvsynth::Scene scene = kvsynth::Scene::SoftEdge) {
    // s = 100: cells 100, 100, 40 across and 100, 100 down.
    return kvsynth::makeComposite(scene, 240, 200, 3, 11);
}

TEST(GridRecovery, MatchesTheOneCellAtATimeWalkInColoursAndProgress) {
    const kvsynth::Composite c = smallComposite(kvsynth::Scene::Hair);
    {
        // Padded rows; packed ones (step 0) are read the same way by both exports.
        const int padding = 12;
        Planes mine = rectest::planesOf(c, padding);
        rectest::useTrueAlphaAsMask(mine, c);
        // Copied after the mask is set and before either walk runs, so both start from the same
        // bytes.
        Planes ref = mine;

        RecordingProgress got, want;
        KVPSStructMsk2 r = rectest::recordOver(mine, padding == 0);
        r.progress = &RecordingProgress::callback;
        r.progressUser = &got;
        // The region is ignored: the whole picture is recovered.
        r.roiX = 10, r.roiY = 10, r.roiWidth = 5, r.roiHeight = 5, r.regionMode = 1;
        ASSERT_EQ(kvRecoverDuringComputeOnly(&r), 1);
        ASSERT_EQ(rectest::referenceGridRecovery(ref, &RecordingProgress::callback, &want), 1);

        EXPECT_TRUE(mine.colour == ref.colour) << "padding " << padding;
        // Two walks that both did nothing would agree as well, so the result must also differ from
        // the picture.
        EXPECT_NE(mine.colour, mine.image) << "the band's colours must change";
        // The sequences are compared whole, so the number and the order of the reports have to
        // match, not just the end value.
        EXPECT_EQ(got.doneValues(), want.doneValues());
        ASSERT_FALSE(got.calls.empty());
        EXPECT_EQ(got.calls.back().done, kFull);
        EXPECT_EQ(got.calls.back().total, kFull);
        // Six cells on a picture 2.4 x 2 cells large: weighting a cell by
        // 1 / 4.8 would carry the reports past the total before the end.
        for (const ProgressCall& call : got.calls) {
            // With that weighting six full cells would add up to 6 / 4.8 = 1.25, or 1250000 of
            // 1000000. The limit is therefore checked on each report, not only on the last.
            EXPECT_EQ(call.total, kFull);
            EXPECT_LE(call.done, kFull);
        }
    }
}

TEST(GridRecovery, WithoutPartialPixelsReportsEachCellAndLeavesColoursAlone) {
    const kvsynth::Composite c = smallComposite();
    Planes p = rectest::planesOf(c);
    // Marks and settled values only: 0..5 and 250..255.
    const uint8_t settled[] = {0, 1, 4, 5, 250, 251, 252, 255};
    // 7 and 8 share no factor, so each run of eight pixels takes all eight values (index 0, 7, 6,
    // 5 and so on) and none lies in the partial range 6..249.
    for (size_t i = 0; i < p.trimap.size(); ++i) p.trimap[i] = settled[(i * 7) % 8];
    // XOR with a nonzero constant changes every byte, so a walk that wrote ordinary picture
    // colours into the buffer would show up against the saved copy.
    for (auto& v : p.colour) v = uint8_t(v ^ 0x5A);
    const std::vector<uint8_t> before = p.colour;

    RecordingProgress progress;
    KVPSStructMsk2 r = rectest::recordOver(p);
    r.progress = &RecordingProgress::callback;
    r.progressUser = &progress;
    ASSERT_EQ(kvRecoverDuringComputeOnly(&r), 1);
    EXPECT_EQ(p.colour, before);
    // Six cells, one report each, and the final full report.
    ASSERT_EQ(progress.calls.size(), 7u);
    EXPECT_EQ(progress.calls.back().done, kFull);
    // Equal neighbours are allowed: the last cell may already stand at the total that the final
    // report repeats.
    for (size_t i = 1; i < progress.calls.size(); ++i) EXPECT_GE(progress.calls[i].done, progress.calls[i - 1].done);
}

TEST(GridRecovery, EmptyPictureGivesOnlyTheFinalReport) {
    for (const auto& [w, h] : {std::pair{0, 50}, std::pair{50, 0}, std::pair{0, 0}}) {
        RecordingProgress progress;
        // All plane pointers stay null here. They are accepted because a picture with a zero side
        // has no pixel to read, while the same null pointers on a real picture are refused.
        KVPSStructMsk2 r{};
        r.width = w;
        r.height = h;
        r.progress = &RecordingProgress::callback;
        r.progressUser = &progress;
        EXPECT_EQ(kvRecoverDuringComputeOnly(&r), 1);
        ASSERT_EQ(progress.calls.size(), 1u);
        EXPECT_EQ(progress.calls[0].done, kFull);
    }
}

TEST(GridRecovery, WithoutCallbackOrUserReportsNothingAndRecoversTheSame) {
    const kvsynth::Composite c = smallComposite();
    Planes withProgress = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(withProgress, c);
    // Taken before the first run, so the second recovery does not start from colours that are
    // already recovered.
    Planes withoutUser = withProgress;

    RecordingProgress progress;
    KVPSStructMsk2 a = rectest::recordOver(withProgress);
    a.progress = &RecordingProgress::callback;
    a.progressUser = &progress;
    ASSERT_EQ(kvRecoverDuringComputeOnly(&a), 1);

    RecordingProgress unused;
    KVPSStructMsk2 b = rectest::recordOver(withoutUser);
    b.progress = &RecordingProgress::callback;  // user pointer null: no report
    ASSERT_EQ(kvRecoverDuringComputeOnly(&b), 1);
    EXPECT_TRUE(unused.calls.empty());
    EXPECT_EQ(withProgress.colour, withoutUser.colour);
}

// A callback that fails at its n-th call ends the recovery with -1000 and
// leaves the colour buffer as it was, cells recovered before included.
TEST(GridRecovery, ThrowingProgressCallbackGivesMinus1000) {
    const kvsynth::Composite c = smallComposite();
    Planes probe = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(probe, c);

    // Calls count from 0, so 0 fails on the very first report. Call 25 exists only because cells
    // with partial pixels report more than once; without such pixels the same six cells make seven
    // calls in all.
    for (int failAt : {0, 25}) {
        Planes mine = probe, ref = probe;
        RecordingProgress got, want;
        got.throwAtCall = want.throwAtCall = failAt;
        KVPSStructMsk2 r = rectest::recordOver(mine);
        r.progress = &RecordingProgress::callback;
        r.progressUser = &got;
        EXPECT_EQ(kvRecoverDuringComputeOnly(&r), -1000) << "failing at call " << failAt;
        // The reference lets the thrown text escape, while the export has to turn it into a result
        // code. Both recorders fail at the same call, so their sequences must end at the same
        // place.
        EXPECT_THROW(rectest::referenceGridRecovery(ref, &RecordingProgress::callback, &want), const char*);
        EXPECT_EQ(got.doneValues(), want.doneValues());
        // The comparison is with the untouched start, not with the reference, whose buffer after
        // the throw is not examined.
        EXPECT_TRUE(mine.colour == probe.colour);
    }
    // The final report, called directly, fails the same way.
    RecordingProgress last;
    last.throwAtCall = 0;
    // An empty picture has no cells to report, so call 0 is already the final report.
    KVPSStructMsk2 empty{};
    empty.progress = &RecordingProgress::callback;
    empty.progressUser = &last;
    EXPECT_EQ(kvRecoverDuringComputeOnly(&empty), -1000);
}

TEST(GridRecovery, RefusesUnsafeRecordsWithoutTouchingColours) {
    const kvsynth::Composite c = smallComposite();
    Planes p = rectest::planesOf(c);
    rectest::useTrueAlphaAsMask(p, c);
    const std::vector<uint8_t> before = p.colour;
    EXPECT_EQ(kvRecoverDuringComputeOnly(nullptr), -1000);

    struct Case {
        const char* what;
        void (*spoil)(KVPSStructMsk2&);
    };
    // Each entry breaks one field and leaves the rest valid, so a refusal can only come from that
    // field. The short step is 240 * 4 - 4 = 956 bytes, one pixel less than the 960 a row needs.
    const Case cases[] = {
        {"no picture", [](KVPSStructMsk2& r) { r.image = nullptr; }},
        {"no mask", [](KVPSStructMsk2& r) { r.trimap = nullptr; }},
        {"no colour", [](KVPSStructMsk2& r) { r.colour = nullptr; }},
        {"negative width", [](KVPSStructMsk2& r) { r.width = -4; }},
        {"negative step", [](KVPSStructMsk2& r) { r.colourStep = -r.colourStep; }},
        {"step shorter than a row", [](KVPSStructMsk2& r) { r.imageStep = r.width * 4 - 4; }},
    };
    for (const Case& k : cases) {
        // A new record for each case keeps one spoiled field from carrying over into the next.
        KVPSStructMsk2 r = rectest::recordOver(p);
        k.spoil(r);
        // Without clearing, the name left by an earlier refusal would satisfy the search below.
        clearTraceLog();
        EXPECT_EQ(kvRecoverDuringComputeOnly(&r), -1000) << k.what;
        EXPECT_NE(std::string(traceLogText()).find("kvRecoverDuringComputeOnly"), std::string::npos) << k.what;
        EXPECT_EQ(p.colour, before) << k.what;
    }
}

TEST(GridRecovery, RecoveredColoursAreFarCloserToTheTrueForeground) {
    for (kvsynth::Scene scene : {kvsynth::Scene::SoftEdge, kvsynth::Scene::Hair}) {
        const kvsynth::Composite c = kvsynth::makeComposite(scene, 240, 200, 3, 5);
        Planes p = rectest::planesOf(c);
        rectest::useTrueAlphaAsMask(p, c);
        KVPSStructMsk2 r = rectest::recordOver(p);
        ASSERT_EQ(kvRecoverDuringComputeOnly(&r), 1);
        // The picture's own colours, still mixed with the background in the band, serve as the
        // baseline. If they were off by 40 levels on average, the recovered ones would have to be
        // off by less than 20.
        const double picture = kvsynth::meanForegroundError(c, p.image.data(), 4, p.imageStep);
        const double recovered = kvsynth::meanForegroundError(c, p.colour.data(), 4, p.colourStep);
        std::cout << kvsynth::sceneName(scene) << ": band error against F, picture " << picture << ", recovered "
                  << recovered << " levels\n";
        EXPECT_LT(recovered, 0.5 * picture) << kvsynth::sceneName(scene);
    }
}

}  // namespace
