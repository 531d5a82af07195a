/*
 * Checks the worker count, the floating point mode and the memory budget of the engine. The worker
 * and mode test calls no setup, so those settings must already be in place when it runs. The
 * budget tests feed in figures, first straight to the formula and then through an override of the
 * system query.
 */
#include <gtest/gtest.h>

#include <omp.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include "core/memory_budget.h"
#include "core/startup.h"
#include "platform/os/memory_status.h"
#include "platform/os/test_seams.h"

namespace {

TEST(Startup, WorkerCountIsCoresClampedToOneToSix) {
    const int cases[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 5}, {6, 6}, {7, 6}, {16, 6}};
    for (const auto& c : cases) EXPECT_EQ(clampWorkerCount(c[0]), c[1]) << c[0];
}

TEST(Startup, LoadFixedWorkersAndFlushToZero) {
    EXPECT_GE(engineWorkerCount(), 1);
    EXPECT_LE(engineWorkerCount(), 6);
    EXPECT_EQ(omp_get_max_threads(), engineWorkerCount());
    // These modes belong to the calling thread, so the check covers the test's own thread.
    EXPECT_EQ(_MM_GET_FLUSH_ZERO_MODE(), unsigned(_MM_FLUSH_ZERO_ON));
    EXPECT_EQ(_MM_GET_DENORMALS_ZERO_MODE(), unsigned(_MM_DENORMALS_ZERO_ON));
}

kvos::MemoryStatus figures(uint64_t phys, uint64_t commit, uint64_t virt) {
    return kvos::MemoryStatus{phys, phys, commit, virt};
}

TEST(MemoryBudget, BoundariesOfTheFormula) {
    const uint64_t big = uint64_t{1} << 40;
    struct Case {
        uint64_t phys, commit, virt;
        int budget;
    };
    // The smallest figure is divided by 1300, rounded down and capped at 3500000: 4549999999 /
    // 1300 gives 3499999, one below the cap.
    const Case cases[] = {
        {1299, big, big, 0},
        {1300, big, big, 1},
        {4550000000ull, big, big, 3500000},
        {big, big, big, 3500000},
        {4549999999ull, big, big, 3499999},
        {big, 2600, big, 2},
        {big, big, 13000, 10},  // a small address space decides
    };
    for (const auto& c : cases) EXPECT_EQ(memoryBudgetFrom(figures(c.phys, c.commit, c.virt)), c.budget);
}

TEST(MemoryBudget, InjectedFiguresAndFailedQuery) {
    kvos::overrideMemoryStatusForTesting(figures(13000000, 1ull << 40, 1ull << 40));
    EXPECT_EQ(memoryBudget(), 10000);
    // An empty override acts as a failed query, which gives budget 0.
    kvos::overrideMemoryStatusForTesting(std::nullopt);
    EXPECT_EQ(memoryBudget(), 0);
    double phys = -1, virt = -1;
    EXPECT_FALSE(availableMemory(&phys, &virt));
    kvos::clearMemoryStatusOverride();
    // With the override gone, the real system figures answer.
    EXPECT_GT(memoryBudget(), 0);
    EXPECT_TRUE(availableMemory(&phys, &virt));
    EXPECT_GT(phys, 0.0);
    EXPECT_GT(virt, 0.0);
}

}  // namespace
