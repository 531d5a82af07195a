/*
 * Drives a process-wide progress counter and checks what it reports to its callback. Setup arms it
 * with a callback, a user pointer, a total and a step; each kick then advances the position by the
 * step and reports it, dropping to half the total once the total is reached. Since the state
 * outlives a test, the fixture resets it on both sides. The later tests cover throwing callbacks
 * and kicks from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "legacy/progress/progress_kick.h"
#include "support/recording_progress.h"

namespace {

class ProgressKickTest : public ::testing::Test {
protected:
    void SetUp() override { progressKickReset(); }
    // The counter holds the address of the progress member, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { progressKickReset(); }
    RecordingProgress progress;

    // Needs a counter armed with the recording callback: back() on an empty call list is
    // undefined.
    std::vector<int> kicks(int n) {
        std::vector<int> reported;
        for (int i = 0; i < n; ++i) {
            progressKick();
            reported.push_back(progress.calls.back().done);
        }
        return reported;
    }
};

TEST_F(ProgressKickTest, KicksFallBackToHalfTheTotal) {
    progressKickSetup(&RecordingProgress::callback, &progress, 100, 30);
    // After 90 the next sum, 120, passes 100 and becomes 50; 80 follows, then 110 becomes 50
    // again.
    EXPECT_EQ(kicks(7), (std::vector<int>{30, 60, 90, 50, 80, 50, 80}));
    for (const ProgressCall& c : progress.calls) EXPECT_EQ(c.total, 100);
}

TEST_F(ProgressKickTest, ThousandthKickOfTenThousandFallsBackTo5000) {
    progressKickSetup(&RecordingProgress::callback, &progress, 10000, 10);
    const std::vector<int> reported = kicks(1001);
    EXPECT_EQ(reported[998], 9990);
    // 9990 + 10 equals the total exactly, and that already triggers the fallback, so the total
    // itself is not reported.
    EXPECT_EQ(reported[999], 5000);
    EXPECT_EQ(reported[1000], 5010);
}

TEST_F(ProgressKickTest, RearmKeepsThePositionAndReturnsIt) {
    progressKickSetup(&RecordingProgress::callback, &progress, 10000, 10);
    kicks(3);
    EXPECT_EQ(progressKickRearm(20000, 50), 30);
    progressKick();
    EXPECT_EQ(progress.calls.back().done, 80);
    EXPECT_EQ(progress.calls.back().total, 20000);
}

TEST_F(ProgressKickTest, RearmBelowThePositionFallsBackOnTheNextKick) {
    progressKickSetup(&RecordingProgress::callback, &progress, 1000, 400);
    kicks(2);
    // The position 800 survives although it exceeds the new total; the next sum, 801, is past 101
    // and becomes 101 / 2 = 50.
    EXPECT_EQ(progressKickRearm(101, 1), 800);
    progressKick();
    EXPECT_EQ(progress.calls.back().done, 50);  // odd totals halve downward
}

TEST_F(ProgressKickTest, ZeroTotalAndStepReportZeroOfZero) {
    progressKickSetup(&RecordingProgress::callback, &progress, 0, 0);
    kicks(3);
    for (const ProgressCall& c : progress.calls) {
        EXPECT_EQ(c.done, 0);
        EXPECT_EQ(c.total, 0);
    }
}

TEST_F(ProgressKickTest, UnarmedOrWithoutUserDoesNothing) {
    EXPECT_EQ(progressKick(), 1);
    EXPECT_EQ(progressKickState().current, 0);
    progressKickSetup(&RecordingProgress::callback, nullptr, 100, 10);
    EXPECT_EQ(progressKick(), 1);
    EXPECT_EQ(progressKickState().current, 0);
}

TEST_F(ProgressKickTest, DisarmGuardClearsTheCounter) {
    {
        ProgressKickDisarm disarm;
        progressKickSetup(&RecordingProgress::callback, &progress, 100, 10);
    }
    EXPECT_EQ(progressKickState().callback, nullptr);
    EXPECT_EQ(progressKick(), 1);
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(ProgressKickTest, FailingCallbackReleasesTheLock) {
    progress.throwAtCall = 0;
    progressKickSetup(&RecordingProgress::callback, &progress, 100, 10);
    EXPECT_ANY_THROW(progressKick());
    // A held lock would hang here.
    progressKick();
    // The position had moved to 10 before the callback threw, so the second kick reports 20.
    EXPECT_EQ(progress.calls.back().done, 20);
}

struct OverlapProbe {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> calls{0};
    static int callback(int, int, void* user) {
        auto* p = static_cast<OverlapProbe*>(user);
        // A non-zero old count means another thread is still inside the callback.
        if (p->inside.fetch_add(1) != 0) p->overlaps.fetch_add(1);
        // volatile keeps the loop from being optimised away; the time it takes makes an overlap
        // likely to show.
        volatile int spin = 0;
        for (int i = 0; i < 2000; ++i) spin = spin + i;
        p->calls.fetch_add(1);
        p->inside.fetch_sub(1);
        return 1;
    }
};

TEST_F(ProgressKickTest, EightThreadsKickWithoutOverlappingReports) {
    OverlapProbe probe;
    // The total is far above 4000 steps, so no fallback disturbs the final position.
    progressKickSetup(&OverlapProbe::callback, &probe, 1 << 30, 1);
#pragma omp parallel for num_threads(8) schedule(static)
    for (int i = 0; i < 4000; ++i) progressKick();
    EXPECT_EQ(probe.overlaps.load(), 0);
    EXPECT_EQ(probe.calls.load(), 4000);
    EXPECT_EQ(progressKickState().current, 4000);
}

TEST_F(ProgressKickTest, WorkerFailureReachesTheCallerAfterTheLoop) {
    progress.throwAtCall = 5;
    progressKickSetup(&RecordingProgress::callback, &progress, 1000, 1);
    WorkerFailure failure;
#pragma omp parallel for num_threads(8) schedule(static)
    // An exception may not leave an OpenMP loop body, so run() holds it until rethrow() after the
    // loop.
    for (int i = 0; i < 64; ++i) failure.run([] { progressKick(); });
    EXPECT_TRUE(failure.failed());
    EXPECT_ANY_THROW(failure.rethrow());
}

}  // namespace
