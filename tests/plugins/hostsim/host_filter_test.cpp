// The stand-in host drives a filter through its selectors, serves its pixel
// requests and keeps the document's history.
#include <gtest/gtest.h>

#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/host.h"
#include "tools/hostsim/host_handles.h"

namespace {

using hostsim::Host;
using kvhost::fourCC;

constexpr const char* kEventID = "test-filter-event";

class HostFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a host
        // that has no plug-in.
        ASSERT_TRUE(host.loadFilter(KV_NOOP_FILTER, kEventID, "Test Filter", &error)) << error;
        host.realTimeWaits = false;
    }

    // Builds a document with one layer of even colour and makes it the target. Green is 7
    // throughout, which the pixel test relies on to see that a red-only edit left it alone.
    void useDocument(int depth, uint16_t red) {
        hostsim::Document d = hostsim::newDocument(4, 3, depth);
        d.layers.push_back(hostsim::solidLayer(d, "Layer 1", red, 7, 9));
        d.target = 0;
        host.setDocument(d);
    }

    // Builds a descriptor with one boolean item set to true. Keys left out count as false in the
    // plug-in, so a test gets just the behaviour it names.
    kvhost::ActionDescriptorData wish(uint32_t key) {
        kvhost::ActionDescriptorData d;
        auto& item = d.put(key);
        item.value.type = kvhost::kTypeBoolean;
        item.value.boolean = true;
        return d;
    }

    ScratchFolder scratch;
    Host host;
};

TEST_F(HostFilterTest, FirstRunCallsEverySelectorInTheHostsOrder) {
    useDocument(8, 10);
    ASSERT_EQ(host.runFilterFromMenu(), 0);
    // The numbers are the selectors for parameters, prepare, start, continue and finish. Continue
    // comes once because the plug-in empties its rectangles there.
    EXPECT_EQ(host.selectorLog, (std::vector<int16_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(host.showFilterAbout(), 0);
    ASSERT_EQ(host.runFilterFromMenu(), 0);
    // The parameters are kept: a later run asks for them no more.
    EXPECT_EQ(host.selectorLog, (std::vector<int16_t>{1, 2, 3, 4, 5, 0, 2, 3, 4, 5}));
    // The one message comes from the about selector, as neither menu run asked for a warning.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Test filter");
}

TEST_F(HostFilterTest, MenuRunAddsOneHistoryStateAndNotifiesWithTheReturnedDescriptor) {
    useDocument(8, 10);
    // A lambda can use static locals without capturing them. They outlive the test body, so they
    // are reset below in case the test is repeated in one process.
    static bool notified = false;
    static bool done = false;
    notified = done = false;
    host.notifiers.push_back({nullptr, host.filterEvent(),
                              [](uint32_t, kvhost::ActionDescriptor d, int32_t, void*) {
                                  notified = true;
                                  // The descriptor may be null, so the lookup is guarded. 'Done'
                                  // is the key the plug-in's finish puts in.
                                  auto* item = d ? d->find(fourCC("Done")) : nullptr;
                                  done = item && item->value.boolean;
                              },
                              nullptr});
    ASSERT_EQ(host.runFilterFromMenu(), 0);
    // One state stands for the document as it was set and one for the run. The new state bears the
    // name given to loadFilter, not the text of the about box.
    ASSERT_EQ(host.history().size(), 2u);
    EXPECT_EQ(host.history().back().name, "Test Filter");
    EXPECT_TRUE(notified);
    EXPECT_TRUE(done);
}

TEST_F(HostFilterTest, PixelRequestsReadAndWriteTheTargetLayerAtBothDepths) {
    struct Case {
        int depth;
        uint16_t red, inverted;
    };
    // Full scale is 255 at depth 8 and 32768 at depth 16, so 10 becomes 255 - 10 = 245 and 1000
    // becomes 32768 - 1000 = 31768.
    for (const Case c : {Case{8, 10, 245}, Case{16, 1000, 31768}}) {
        useDocument(c.depth, c.red);
        const auto descriptor = wish(fourCC("Invt"));
        ASSERT_EQ(host.play(host.filterEvent(), &descriptor, kvhost::plugInDialogSilent), 0);
        const hostsim::Layer& layer = host.document().layers[0];
        EXPECT_EQ(layer.red[0], c.inverted) << c.depth;
        // Checking the last pixel as well as the first shows that the request reached the far
        // corner of the layer.
        EXPECT_EQ(layer.red.back(), c.inverted) << c.depth;
        EXPECT_EQ(layer.green[5], 7) << c.depth;
    }
}

TEST_F(HostFilterTest, CancelledRunLeavesDocumentAndHistoryAsTheyWere) {
    useDocument(8, 10);
    const auto descriptor = wish(fourCC("Cncl"));
    // The code that the start selector puts in its result comes back as the return value of
    // play().
    EXPECT_EQ(host.play(host.filterEvent(), &descriptor, kvhost::plugInDialogSilent), kvhost::userCanceledErr);
    EXPECT_EQ(host.history().size(), 1u);
    EXPECT_EQ(host.document().layers[0].red[0], 10);
    // Start is the last selector logged, so neither continue nor finish follows a cancelled start.
    EXPECT_EQ(host.selectorLog.back(), kvhost::filterSelectorStart);
}

TEST_F(HostFilterTest, ModalWaitEndsByPollOrByScriptedKey) {
    useDocument(8, 10);
    struct Case {
        hostsim::WaitAnswer answer;
        int32_t end;
        int polls;
    };
    // For the two key answers the second number is how many polls pass before the key arrives. The
    // first case has no key, so the wait ends when the plug-in's callback reports done on its
    // third call.
    for (const Case c : {Case{{kvhost::kWaitPollDone, 0}, kvhost::kWaitPollDone, 3},
                         Case{{kvhost::kWaitEnter, 1}, kvhost::kWaitEnter, 1},
                         Case{{kvhost::kWaitEscape, 0}, kvhost::kWaitEscape, 0}}) {
        host.waitAnswers.push_back(c.answer);
        const auto descriptor = wish(fourCC("Wait"));
        kvhost::ActionDescriptorData result;
        ASSERT_EQ(host.play(host.filterEvent(), &descriptor, kvhost::plugInDialogSilent, &result), 0);
        // The check is fatal because the next line dereferences the item.
        ASSERT_NE(result.find(fourCC("Wend")), nullptr);
        EXPECT_EQ(result.find(fourCC("Wend"))->value.integer, c.end);
        // The count covers the latest wait alone; a running total would read 3, 4 and 4 here.
        EXPECT_EQ(host.waitPolls, c.polls);
    }
}

TEST_F(HostFilterTest, MessageBoxesAreCapturedWithTheirTitle) {
    useDocument(8, 10);
    const auto descriptor = wish(fourCC("Warn"));
    ASSERT_EQ(host.play(host.filterEvent(), &descriptor, kvhost::plugInDialogSilent), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Cannot Proceed");
    EXPECT_EQ(host.messages[0].icon, kvhost::kMessageWarning);
}

TEST_F(HostFilterTest, RunsLeaveNoHandleOrDescriptorBehind) {
    useDocument(8, 10);
    // The counts are taken after loading and before the first run, so that what the runs keep
    // shows up as a difference.
    const int handles = hostsim::liveHandleCount();
    const int descriptors = hostsim::liveDescriptorCount();
    const auto descriptor = wish(fourCC("Invt"));
    ASSERT_EQ(host.play(host.filterEvent(), &descriptor, kvhost::plugInDialogSilent), 0);
    // The second run finds both kept handles in place and must not add to them, hence a difference
    // of 2 after two runs.
    ASSERT_EQ(host.runFilterFromMenu(), 0);
    // The parameter block and the data slot stay with the host between runs.
    EXPECT_EQ(hostsim::liveHandleCount(), handles + 2);
    EXPECT_EQ(hostsim::liveDescriptorCount(), descriptors);
    // The finish selector acquires a suite in both runs, so a release left out there would show
    // here.
    EXPECT_EQ(host.outstandingAcquisitions(), 0);
}

}  // namespace
