// Events the stand-in host plays itself, its history, the target layer's
// descriptor, suites at chosen versions, the TIFF document and the script.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/document_tiff.h"
#include "tools/hostsim/host.h"
#include "tools/hostsim/script.h"

namespace {

using hostsim::Host;
using kvhost::fourCC;

// Builds one reference part that picks an object of the given class by an enumerated value, as the
// callers do with the target layer or the last history state.
hostsim::RefPart enumerated(uint32_t cls, uint32_t value) {
    hostsim::RefPart part;
    part.desiredClass = cls;
    part.form = hostsim::RefForm::Enumerated;
    part.enumType = fourCC("Ordn");
    part.enumValue = value;
    return part;
}

// Wraps a single part as the only item of a descriptor. Callers can add further items to the
// result, as makeUserMask does.
kvhost::ActionDescriptorData withReference(uint32_t key, hostsim::RefPart part) {
    kvhost::ActionDescriptorData d;
    auto& item = d.put(key);
    item.value.type = kvhost::kTypeReference;
    item.value.reference = {part};
    return d;
}

// Names no particular layer: the event acts on whichever layer is the target when it is played, so
// the same descriptor can be played repeatedly.
kvhost::ActionDescriptorData duplicateTarget() {
    return withReference(fourCC("null"), enumerated(fourCC("Lyr "), fourCC("Trgt")));
}

// Like the duplicate, this names no layer, so the mask lands on the current target. Codes shorter
// than four characters are padded with spaces, and the padding is part of the key.
kvhost::ActionDescriptorData makeUserMask() {
    kvhost::ActionDescriptorData d = withReference(fourCC("At  "), enumerated(fourCC("Chnl"), fourCC("Msk ")));
    auto& created = d.put(fourCC("Nw  "));
    created.value.type = kvhost::kTypeClass;
    created.value.code = fourCC("Chnl");
    auto& how = d.put(fourCC("Usng"));
    how.value.type = kvhost::kTypeEnumerated;
    how.value.enumType = fourCC("UsrM");
    how.value.code = fourCC("RvlA");
    return d;
}

// Each test starts from a document of 3 by 2 pixels with one layer, which is the target, and a
// history of one state. The counts expected below build on that start.
class HostEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostsim::Document d = hostsim::newDocument(3, 2, 8);
        d.layers.push_back(hostsim::solidLayer(d, "Layer 1", 1, 2, 3));
        d.target = 0;
        host.setDocument(d);
    }
    ScratchFolder scratch;
    Host host;
};

TEST_F(HostEventsTest, DuplicateAndMaskMakeTheCopyTheTargetWithAMask) {
    const auto duplicate = duplicateTarget();
    ASSERT_EQ(host.play(fourCC("Dplc"), &duplicate, kvhost::plugInDialogSilent), 0);
    const auto mask = makeUserMask();
    ASSERT_EQ(host.play(fourCC("Mk  "), &mask, kvhost::plugInDialogSilent), 0);
    const hostsim::Document& d = host.document();
    ASSERT_EQ(d.layers.size(), 2u);
    // The duplicate becomes the target, which is why the mask event that follows reaches the copy
    // and leaves the original without one.
    EXPECT_EQ(d.target, 1);
    EXPECT_EQ(d.layers[1].name, "Layer 1 copy");
    EXPECT_TRUE(d.layers[1].hasMask());
    EXPECT_FALSE(d.layers[0].hasMask());
    EXPECT_EQ(d.layers[1].mask[0], 255);
    // A second mask on the same layer is refused.
    EXPECT_NE(host.play(fourCC("Mk  "), &mask, kvhost::plugInDialogSilent), 0);
    // The starting state, the duplicate and the first mask make three. The refused second mask
    // must not add a state.
    EXPECT_EQ(host.history().size(), 3u);
}

TEST_F(HostEventsTest, DeletingTheLastHistoryStateRestoresTheDocument) {
    const auto duplicate = duplicateTarget();
    ASSERT_EQ(host.play(fourCC("Dplc"), &duplicate, kvhost::plugInDialogSilent), 0);
    const auto last = withReference(fourCC("null"), enumerated(fourCC("HstS"), fourCC("Lst ")));
    ASSERT_EQ(host.play(fourCC("Dlt "), &last, kvhost::plugInDialogSilent), 0);
    EXPECT_EQ(host.document().layers.size(), 1u);
    // The deletion is not recorded as a state of its own: the history returns to the single state
    // it began with.
    EXPECT_EQ(host.history().size(), 1u);
}

TEST_F(HostEventsTest, SuspendedHistoryRecordsOneStateAndUndoesAllOnFailure) {
    struct Steps {
        Host* host;
        kvhost::HostStatus last;
    };
    // The callback is a plain function pointer, so the host and the status to return are handed
    // over through the data pointer. The same steps thus serve both the successful and the failing
    // run.
    auto proc = [](void* data) -> kvhost::HostStatus {
        auto* steps = static_cast<Steps*>(data);
        const auto duplicate = duplicateTarget();
        steps->host->play(fourCC("Dplc"), &duplicate, kvhost::plugInDialogSilent);
        steps->host->play(fourCC("Dplc"), &duplicate, kvhost::plugInDialogSilent);
        return steps->last;
    };
    Steps ok{&host, 0};
    ASSERT_EQ(host.suspendHistory(proc, &ok, "Morvane Varnel 4"), 0);
    // Two duplicates were played, yet the history grows from one state to two, while the layers
    // grow from one to three.
    ASSERT_EQ(host.history().size(), 2u);
    EXPECT_EQ(host.history().back().name, "Morvane Varnel 4");
    EXPECT_EQ(host.document().layers.size(), 3u);
    Steps failing{&host, kvhost::userCanceledErr};
    // The callback has already added two layers when it reports failure, which would make five.
    // The host must pass the status on and bring back the three layers and two states from before.
    EXPECT_EQ(host.suspendHistory(proc, &failing, "Morvane Varnel 4"), kvhost::userCanceledErr);
    EXPECT_EQ(host.history().size(), 2u);
    EXPECT_EQ(host.document().layers.size(), 3u);
}

TEST_F(HostEventsTest, SelectAndGetFollowTheTargetLayer) {
    const auto duplicate = duplicateTarget();
    // Makes the copy the target first, so that selecting Layer 1 really has to move the target
    // from 1 back to 0.
    ASSERT_EQ(host.play(fourCC("Dplc"), &duplicate, kvhost::plugInDialogSilent), 0);
    hostsim::RefPart byName;
    byName.desiredClass = fourCC("Lyr ");
    byName.form = hostsim::RefForm::Name;
    byName.name = "Layer 1";
    const auto select = withReference(fourCC("null"), byName);
    // The name has to match in full, since the other layer is called Layer 1 copy.
    ASSERT_EQ(host.play(fourCC("slct"), &select, kvhost::plugInDialogSilent), 0);
    EXPECT_EQ(host.document().target, 0);
    kvhost::ActionReferenceData target{{enumerated(fourCC("Lyr "), fourCC("Trgt"))}};
    kvhost::ActionDescriptorData layer;
    ASSERT_EQ(host.get(target, layer), 0);
    ASSERT_NE(layer.find(fourCC("Nm  ")), nullptr);
    EXPECT_EQ(layer.find(fourCC("Nm  "))->value.text, "Layer 1");
    // This key has no four-character code here: its number comes from the host's typeID, so it
    // must be asked for at run time.
    ASSERT_NE(layer.find(host.typeID("hasUserMask")), nullptr);
    EXPECT_FALSE(layer.find(host.typeID("hasUserMask"))->value.boolean);
    // The descriptor above took its own copy of the part, so changing the name here affects only
    // the next one.
    byName.name = "missing";
    const auto missing = withReference(fourCC("null"), byName);
    EXPECT_NE(host.play(fourCC("slct"), &missing, kvhost::plugInDialogSilent), 0);
}

TEST_F(HostEventsTest, SuitesAnswerOnlyAtTheVersionsOffered) {
    const kvhost::BasicSuite* basic = host.basicSuite();
    const void* suite = nullptr;
    EXPECT_EQ(basic->AcquireSuite(kvhost::kActionReferenceSuiteName, 3, &suite), 0);
    EXPECT_NE(suite, nullptr);
    // Released at once so that the count of outstanding acquisitions can be 0 at the end. The
    // refused requests below must not count as acquired either.
    basic->ReleaseSuite(kvhost::kActionReferenceSuiteName, 3);
    // The new list replaces the versions offered so far: version 3, granted a moment ago, is now
    // not found, and version 2 doesn't stand in for it.
    host.offerSuite(kvhost::kActionReferenceSuiteName, {2});
    EXPECT_EQ(basic->AcquireSuite(kvhost::kActionReferenceSuiteName, 3, &suite), kvhost::kSPSuiteNotFoundError);
    host.withdrawSuite(kvhost::kActionControlSuiteName);
    EXPECT_EQ(basic->AcquireSuite(kvhost::kActionControlSuiteName, 2, &suite), kvhost::kSPSuiteNotFoundError);
    EXPECT_EQ(host.outstandingAcquisitions(), 0);
    // The same string must give the same number each time, and different strings different
    // numbers, because the numbers serve as descriptor keys.
    EXPECT_EQ(host.typeID("some-event"), host.typeID("some-event"));
    EXPECT_NE(host.typeID("some-event"), host.typeID("other-event"));
}

TEST_F(HostEventsTest, DocumentsSurviveATiffRoundTripAtBothDepths) {
    for (int depth : {8, 16}) {
        hostsim::Document d = hostsim::newDocument(5, 4, depth);
        d.layers.push_back(hostsim::solidLayer(d, "Back", 3, 4, 5));
        d.layers[0].background = true;
        // The red value is the top of each depth's range, where clipping or a wrong scale would
        // show. The remainder keeps blue below the full value at either depth.
        d.layers.push_back(hostsim::solidLayer(d, "Cut out", depth == 16 ? 32768 : 255, 0, 1000 % d.fullValue()));
        // With rows of five, index 7 is the third pixel of the second row. The mask below is
        // changed at index 3 instead, so a mix-up of the two planes, or of rows and columns, would
        // not compare equal.
        d.layers[1].transparency[7] = depth == 16 ? 16384 : 128;
        // Twenty samples, one for each pixel of the 5 by 4 document.
        d.layers[1].mask.assign(20, d.fullValue());
        d.layers[1].mask[3] = 0;
        d.layers[1].transparencyLocked = true;
        const std::string path = scratch.file("doc" + std::to_string(depth) + ".tif");
        std::string error;
        ASSERT_TRUE(hostsim::saveDocumentTiff(d, path, &error)) << error;
        hostsim::Document back;
        ASSERT_TRUE(hostsim::loadDocumentTiff(path, back, &error)) << error;
        ASSERT_EQ(back.layers.size(), 2u);
        EXPECT_EQ(back.depth, depth);
        EXPECT_TRUE(back.layers[0].background);
        EXPECT_EQ(back.layers[1].name, "Cut out");
        EXPECT_TRUE(back.layers[1].transparencyLocked);
        EXPECT_EQ(back.layers[1].red, d.layers[1].red);
        EXPECT_EQ(back.layers[1].blue, d.layers[1].blue);
        EXPECT_EQ(back.layers[1].transparency, d.layers[1].transparency);
        EXPECT_EQ(back.layers[1].mask, d.layers[1].mask);
    }
}

TEST_F(HostEventsTest, ScriptRunsAFilterAndReportsTheFirstFailingLine) {
    // One command per line, run against the fixture's host. The history of 2 is the new document's
    // state plus one for the filter run, and the layer count shows that the run added no layer.
    std::istringstream script(std::string("new 6 4 16\nload-filter ") + KV_NOOP_FILTER +
                              " test-event Test Filter\nfast-waits\nrun-filter\nexpect-status 0\n"
                              "expect-history 2\nexpect-layers 1\nsave " +
                              scratch.file("out.tif") + "\n");
    std::ostringstream out, err;
    EXPECT_TRUE(hostsim::runScript(host, script, out, err)) << err.str();
    std::istringstream failing("new 2 2 8\nexpect-layers 3\nprint\n");
    EXPECT_FALSE(hostsim::runScript(host, failing, out, err));
    EXPECT_NE(err.str().find("line 2"), std::string::npos);
}

TEST_F(HostEventsTest, ProgramRunsAScriptFile) {
    const std::string script = scratch.file("session.txt");
    writeWholeFile(script, std::string("new 4 4 8\nload-filter ") + KV_NOOP_FILTER +
                               " e Filter\nrun-filter\n"
                               "expect-history 2\nsave " +
                               scratch.file("session.tif") + "\n");
    // Runs the separate program through the shell, so a script passes only if the whole process
    // ends with status 0. Its normal output is discarded, while errors still appear in the test's
    // log.
    const std::string command = std::string(KV_HOSTSIM) + " " + script + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    hostsim::Document saved;
    // The exit status alone would not show that the save command wrote a file, so the result is
    // read back.
    EXPECT_TRUE(hostsim::loadDocumentTiff(scratch.file("session.tif"), saved));
}

}  // namespace
