/*
 * Covers two ways of reporting progress through a callback. The progress stack nests levels: each
 * push gives the new level a share of its parent, pop adds that share to the parent, and positions
 * are reported out of 1000000. CProgMsg instead walks a range of whole units, where set fixes
 * start, end and step, progress advances by a step, and done reports the end. With no callback or
 * user pointer nothing is reported, and an exception from the callback is replaced by a text
 * naming the operation.
 */
#include <gtest/gtest.h>

#include "core/prog_msg.h"
#include "core/progress_stack.h"
#include "support/recording_progress.h"

namespace {

TEST(ProgressStack, NestedPushTickPopReportsWeightedFractions) {
    RecordingProgress rec;
    progressStackReset(&RecordingProgress::callback, &rec);
    progressStackPush(0.5f);
    // A tick is 0.005 of the current level. Inside a level worth half, that is 0.005 * 0.5 *
    // 1000000 = 2500; the pop then completes the half at 500000.
    progressStackTick();
    progressStackPop();
    EXPECT_EQ(rec.doneValues(), (std::vector<int>{2500, 500000}));
    for (const auto& c : rec.calls) EXPECT_EQ(c.total, 1000000);
}

TEST(ProgressStack, TicksAccumulateInSinglePrecision) {
    RecordingProgress rec;
    progressStackReset(&RecordingProgress::callback, &rec);
    // Adding 0.005 repeatedly in float falls slightly short, and the report cuts off the fraction,
    // so the fifth value is 24999 and not 25000.
    for (int i = 0; i < 10; ++i) progressStackTick();
    EXPECT_EQ(rec.doneValues(),
              (std::vector<int>{5000, 10000, 15000, 20000, 24999, 29999, 34999, 39999, 44999, 49999}));
}

TEST(ProgressStack, AdvanceMovesTheCurrentLevelByItsShareOfWhatIsLeft) {
    RecordingProgress rec;
    progressStackReset(&RecordingProgress::callback, &rec);
    progressStackPush(0.5f);
    progressStackPush(0.5f);
    progressStackPop();  // the inner level is half done: 0.5 x 0.5
    EXPECT_FLOAT_EQ(progressStackLevelLeft(), 0.5f);
    // The argument is a fraction of the level itself. Adding 0.25 to the 0.5 already done gives
    // 0.75, which is 375000 in a level worth half of the total.
    progressStackAdvance(progressStackLevelLeft() / 2);
    EXPECT_FLOAT_EQ(progressStackLevelLeft(), 0.25f);
    progressStackAdvance(1.0f);  // capped: a level is never more than done
    EXPECT_FLOAT_EQ(progressStackLevelLeft(), 0.0f);
    EXPECT_EQ(rec.doneValues(), (std::vector<int>{250000, 375000, 500000}));
}

TEST(ProgressStack, NullUserOrCallbackReportsNothing) {
    RecordingProgress rec;
    progressStackReset(&RecordingProgress::callback, nullptr);
    progressStackTick();
    progressStackReset(nullptr, &rec);
    progressStackTick();
    EXPECT_TRUE(rec.calls.empty());
}

TEST(ProgressStack, DepthStaysWithinBounds) {
    progressStackReset(nullptr, nullptr);
    for (int i = 0; i < 200; ++i) progressStackPush(0.5f);
    // Depth stops at 126 however many pushes follow, and the surplus pops below stop at 0.
    EXPECT_EQ(g_progressStack.depth, 126);
    for (int i = 0; i < 300; ++i) progressStackPop();
    EXPECT_EQ(g_progressStack.depth, 0);
}

TEST(ProgressStack, ParentFractionIsCappedAtOne) {
    progressStackReset(nullptr, nullptr);
    // Three halves would add up to 1.5.
    for (int i = 0; i < 3; ++i) {
        progressStackPush(0.5f);
        progressStackPop();
    }
    EXPECT_FLOAT_EQ(g_progressStack.fraction[0], 1.0f);
}

TEST(ProgressStack, CallbackFailureBecomesProgressText) {
    RecordingProgress rec;
    // Calls are counted from zero, so the first report raises.
    rec.throwAtCall = 0;
    progressStackReset(&RecordingProgress::callback, &rec);
    try {
        progressStackTick();
        FAIL() << "nothing raised";
    } catch (const char* text) {
        EXPECT_STREQ(text, "CProgMsg - proggress ");
    }
}

struct ProgMsgFixture : ::testing::Test {
    RecordingProgress rec;
    ProgressRange range{};
    void SetUp() override {
        // A share of 0.5 is taken from the span of 1000, giving 500 units. Starting from current =
        // 100, the end is 600.
        range.span = 1000;
        range.total = 1000;
        range.callback = &RecordingProgress::callback;
        range.user = &rec;
        range.current = 100;
    }
};

TEST_F(ProgMsgFixture, SetSplitsTheShareIntoSteps) {
    CProgMsg msg(&range);
    EXPECT_EQ(msg.set(0.5f, 3), 166);  // (600-100)/3 + 0.3 -> 166
    EXPECT_EQ(msg.start, 100);
    EXPECT_EQ(msg.end, 600);
    // Setting up already reports once, one unit past the start.
    EXPECT_EQ(rec.doneValues(), (std::vector<int>{101}));
    msg.progress();
    msg.progress();
    msg.progress();
    // The fourth step would reach 100 + 4 * 166 = 764, so it is held at the end, 600.
    msg.progress();
    EXPECT_EQ(rec.doneValues(), (std::vector<int>{101, 266, 432, 598, 600}));
    msg.done();
    EXPECT_EQ(rec.calls.back().done, 600);
}

TEST_F(ProgMsgFixture, EndIsCappedAtTotalAndStepAtLeastOne) {
    CProgMsg msg(&range);
    // 100 + 5 * 1000 would pass the total, so the end is 1000. The remaining 900 units over a
    // million steps round down to 0, and the step is raised to 1.
    EXPECT_EQ(msg.set(5.0f, 1000000), 1);
    EXPECT_EQ(msg.end, 1000);
}

TEST_F(ProgMsgFixture, SplitAndEndSplit) {
    CProgMsg msg(&range);
    msg.set(0.5f, 5);  // step 100
    // The current step of 100 is divided into three of 33. Ending the split lands on 200, one full
    // step after the start, even though one sub-step was taken, and then restores the step of 100.
    msg.split(3);
    EXPECT_EQ(msg.step, 33);
    msg.progress();
    EXPECT_EQ(msg.endSplit(), 200);
    EXPECT_EQ(msg.step, 100);
}

TEST_F(ProgMsgFixture, MissingCallbackDoesNothing) {
    range.user = nullptr;
    CProgMsg msg(&range);
    EXPECT_EQ(msg.set(0.5f, 2), 0);
    EXPECT_EQ(msg.progress(), 1);
    EXPECT_EQ(msg.done(), 1);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(ProgMsgFixture, CallbackFailuresBecomeTheirTexts) {
    struct Case {
        int throwAt;
        const char* text;
    };
    // Setting, advancing and finishing report once each here, so call 0, 1 or 2 selects which
    // operation fails.
    const Case cases[] = {{0, "CProgMsg - set "}, {1, "CProgMsg - proggress "}, {2, "CProgMsg - done "}};
    for (const auto& c : cases) {
        rec.calls.clear();
        rec.throwAtCall = c.throwAt;
        CProgMsg msg(&range);
        try {
            msg.set(0.5f, 2);
            msg.progress();
            msg.done();
            ADD_FAILURE() << "nothing raised";
        } catch (const char* text) {
            EXPECT_STREQ(text, c.text);
        }
    }
}

}  // namespace
