// Every export that writes the caller's planes, stopped by its progress
// callback at each of its reports in turn on a real composite: the call
// fails and every byte of every plane is as it was before the call.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/progress_stack.h"
#include "kv_compute.h"
#include "kv_recover.h"
#include "kv_select.h"
#include "support/record_run.h"
#include "support/recording_progress.h"
#include "support/sanitizer_build.h"
#include "synth/synthetic_composite.h"

namespace {

using kvtest::RecordRun;

struct ExportCase {
    const char* name;
    void (*prepare)(RecordRun&);
    int (*call)(KVPSStructMsk2*);
};

void wholePicture(RecordRun&) {}
void regionOnly(RecordRun& run) { run.setRegion(30, 20, 90, 70, 4); }
void regionWithRecovery(RecordRun& run) {
    regionOnly(run);
    run.rec.recoverFg = 1;
}
// A backup that no longer holds the trimap: the call must keep its own copy.
void staleBackup(RecordRun& run) { run.backup[run.backup.size() / 2] ^= 0x02; }
// The recoveries and the smart paint read a computed matte.
void trueAlphaAsMatte(RecordRun& run) {
    for (size_t i = 0; i < run.trimap.size(); ++i)
        if (run.trimap[i] == kvsynth::kCompute) run.trimap[i] = uint8_t(run.c.alpha[i] & 0xFE);
    run.backup = run.trimap;
}
void smartPaintRegion(RecordRun& run) {
    trueAlphaAsMatte(run);
    run.setRegion(40, 30, 70, 60, 4);
}

int computeHiRes(KVPSStructMsk2* rec) {
    kvSetQuickMode(0);
    return kvKeepCutToAlpha(rec, 1);
}
int computeLowRes(KVPSStructMsk2* rec) {
    kvSetQuickMode(0);
    return kvKeepCutToAlpha(rec, 0);
}
int computeQuick(KVPSStructMsk2* rec) {
    kvSetQuickMode(1);
    return kvKeepCutToAlpha(rec, 0);
}
int gridRecovery(KVPSStructMsk2* rec) { return kvRecoverDuringComputeOnly(rec); }
// These exports report to the callback installed last.
int cellRecovery(KVPSStructMsk2* rec) {
    progressStackReset(rec->progress, rec->progressUser);
    return kvRecoverForegroundCell(rec, false);
}
int smartPaint(KVPSStructMsk2* rec) {
    progressStackReset(rec->progress, rec->progressUser);
    return kvSmartPaintAlphaSmooth(rec, 6, 0.5f);
}

const ExportCase kCases[] = {
    {"WholePictureHiRes", wholePicture, computeHiRes},        {"WholePictureLowRes", wholePicture, computeLowRes},
    {"WholePictureQuick", wholePicture, computeQuick},        {"RegionWithoutRecovery", regionOnly, computeHiRes},
    {"RegionWithRecovery", regionWithRecovery, computeHiRes}, {"GridRecovery", trueAlphaAsMatte, gridRecovery},
    {"CellRecovery", trueAlphaAsMatte, cellRecovery},         {"SmartPaint", smartPaintRegion, smartPaint},
    {"StaleBackupLowRes", staleBackup, computeLowRes},        {"StaleBackupQuick", staleBackup, computeQuick},
};

// Shown by name in failure messages, not as bytes.
void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.name; }

// Small enough that a call per report stays quick, large enough for every
// phase to tile and report several times.
RecordRun preparedRun(const ExportCase& c) {
    RecordRun run(kvsynth::makeComposite(kvsynth::Scene::TwoColour, 160, 120, 4, 11));
    c.prepare(run);
    return run;
}

int callWithProgress(const ExportCase& c, RecordRun& run, RecordingProgress& progress) {
    run.rec.progress = &RecordingProgress::callback;
    run.rec.progressUser = &progress;
    const int result = c.call(&run.rec);
    // The stack is process-wide: later tests must not report here.
    progressStackReset(nullptr, nullptr);
    kvSetQuickMode(1);
    return result;
}

#if KV_UNDER_SANITIZER
// Under the sanitizers a whole-picture call costs ten times as much: every
// report up to 12 calls, then 12 spread evenly with the first and last (the
// optimised build fails at every report).
constexpr int kMaxFailuresTried = 12;
#else
constexpr int kMaxFailuresTried = 1 << 30;
#endif

std::vector<int> failurePoints(int reports) {
    std::vector<int> points;
    const int stride = reports <= kMaxFailuresTried ? 1 : (reports + kMaxFailuresTried - 1) / kMaxFailuresTried;
    for (int i = 0; i < reports; i += stride) points.push_back(i);
    if (points.back() != reports - 1) points.push_back(reports - 1);
    return points;
}

class FailureLeavesData : public ::testing::TestWithParam<ExportCase> {};

TEST_P(FailureLeavesData, AtEveryProgressReport) {
    const ExportCase& c = GetParam();
    RecordRun counted = preparedRun(c);
    RecordingProgress counter;
    ASSERT_EQ(callWithProgress(c, counted, counter), 1);
    const int reports = int(counter.calls.size());
    ASSERT_GT(reports, 0);
    for (int failAt : failurePoints(reports)) {
        SCOPED_TRACE("failing at report " + std::to_string(failAt) + " of " + std::to_string(reports));
        RecordRun run = preparedRun(c);
        const std::vector<uint8_t> image = run.c.bgra, trimap = run.trimap, colour = run.colour, backup = run.backup;
        RecordingProgress progress;
        progress.throwAtCall = failAt;
        EXPECT_NE(callWithProgress(c, run, progress), 1);
        ASSERT_EQ(run.c.bgra, image);
        ASSERT_EQ(run.trimap, trimap);
        ASSERT_EQ(run.colour, colour);
        ASSERT_EQ(run.backup, backup);
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, FailureLeavesData, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

}  // namespace
