/*
 * Solves a small symmetric system with the callback from progressStackStep() and checks, through a
 * recorder attached to the global progress stack, that solver steps arrive as ticks and that a
 * callback's throw comes back out of the solve.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/progress_stack.h"
#include "core/progress_stack_step.h"
#include "platform/sparse/direct_solve.h"
#include "support/recording_progress.h"

namespace {

// The 2 x 2 system [4 1; 1 4] by its upper triangle, one-based.
struct SmallSystem {
    std::vector<float> values = {4, 1, 4};
    // Row 1 owns entries 1 to 2 (4 and 1), row 2 owns entry 3; the last number is one past the
    // end.
    std::vector<int> rowStart = {1, 3, 4};
    std::vector<int> columns = {1, 2, 2};
    std::vector<float> b = {1, 2}, x = std::vector<float>(2);

    int solve() {
        return kvsparse::solvePardiso(2, values.data(), rowStart.data(), columns.data(), b.data(), x.data(), 1, -2,
                                      progressStackStep());
    }
};

TEST(ProgressStackStep, EachKitStepIsOneTickOfTheStack) {
    RecordingProgress progress;
    progressStackReset(&RecordingProgress::callback, &progress);
    SmallSystem system;
    ASSERT_EQ(system.solve(), 0);
    EXPECT_EQ(progress.calls.size(), 3u);
    // Three ticks of 0.005 each.
    EXPECT_NEAR(progressStackFraction(), 0.015f, 1e-6f);
    // The recorder is local, so the global stack must drop its pointer before it dies.
    progressStackReset(nullptr, nullptr);
}

TEST(ProgressStackStep, FailingCallbackReachesTheCallerWithTheStackText) {
    RecordingProgress progress;
    progress.throwAtCall = 1;
    progressStackReset(&RecordingProgress::callback, &progress);
    SmallSystem system;
    try {
        system.solve();
        ADD_FAILURE() << "no throw";
    } catch (const char* text) {
        EXPECT_STREQ(text, "CProgMsg - proggress ");
    }
    progressStackReset(nullptr, nullptr);
}

}  // namespace
