// The filter's side of the handshake with the automation plug-in: the two
// registry values decide whether a menu run only waits and returns 'AtWg'.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/host.h"

namespace {

namespace fs = std::filesystem;
using kvhost::fourCC;

// Checks when a menu run of the filter hands over to a listening automation plug-in instead of
// starting the editor. The tests write registry values into the settings file, start a host with
// its own copy of the filter, and run or play the filter event. They then compare three traces:
// the file the editor leaves behind, the 'AtWg' flag in the resulting descriptor, and the values
// still in the settings. This identifier is the one the listening value must equal, character for
// character, for the run to wait.
constexpr const char* kFilterID = "d1445b02-3c40-11d4-97dc-24b0d0202940";

class FilterHandshakeTest : public ::testing::Test {
protected:
    // Values set by an earlier test stay in the process environment, so the ones not wanted here
    // are removed.
    void SetUp() override {
        fs::create_directories(scratch.file("editor"));
        fs::create_symlink(KV_EDITOR_PEER, scratch.file("editor/kvvarnel4_x64"));
        setenv("KV_PEER_MODE", "ok", 1);
        unsetenv("KV_PEER_MASK");
        unsetenv("KV_PEER_RED");
    }

    // A fresh copy of the plug-in, as a host start loads it anew.
    std::unique_ptr<hostsim::Host> startHost() {
        // The counter gives each start a new path. Loading from the same path could hand back a
        // library that is already open, together with what it remembers of the registry, and later
        // cases would not read their own settings.
        const std::string folder = scratch.file("plugin" + std::to_string(++starts));
        fs::create_directories(folder);
        fs::copy_file(KV_FILTER_PLUGIN, folder + "/kvvarnel4ps_x64.so");
        writeWholeFile(folder + "/app-paths.conf", "[kvvarnel4_x64]\nPath=" + scratch.file("editor") + "\n");
        auto host = std::make_unique<hostsim::Host>();
        EXPECT_TRUE(host->loadFilter(folder + "/kvvarnel4ps_x64.so"));
        hostsim::Document d = hostsim::newDocument(2, 2, 8);
        d.layers.push_back(hostsim::solidLayer(d, "Layer 1", 1, 2, 3));
        d.target = 0;
        host->setDocument(d);
        host->realTimeWaits = false;
        return host;
    }

    // The brushSize line belongs to neither plug-in value; it is there to show that deleting those
    // values leaves other settings alone.
    void writeSettings(const std::string& lines) {
        writeWholeFile(scratch.settingsFile(), "[General]\nbrushSize=10\n" + lines);
    }
    std::string settings() { return readWholeFile(scratch.settingsFile()); }
    // The editor's file stays between runs, so a loop that asks this again must remove the file
    // first.
    bool editorRan() { return fs::exists(scratch.file("editor/peer-seen.txt")); }

    ScratchFolder scratch;
    int starts = 0;
};

// A global, because the notifier is a plain function and is registered with a null context. It
// owns a copy of the latest descriptor, or is null.
kvhost::ActionDescriptorData* gLastNotified = nullptr;

// Copying lets the test read the descriptor after the run has ended. Deleting the previous copy
// first is fine on the first call too, when it is null.
void rememberDescriptor(uint32_t, kvhost::ActionDescriptor d, int32_t, void*) {
    delete gLastNotified;
    gLastNotified = d ? new kvhost::ActionDescriptorData(*d) : nullptr;
}

// A missing descriptor and a missing key both count as not waiting.
bool waitingFlag(const kvhost::ActionDescriptorData* d) {
    const hostsim::DescItem* item = d ? d->find(fourCC("AtWg")) : nullptr;
    return item && item->value.boolean;
}

// The run waits when the exists value is 1 and the identifier matches. An exists value of 0 is
// left in place while the identifier goes; without an exists value the identifier stays as well.
TEST_F(FilterHandshakeTest, RegistryValuesDecideWhetherTheMenuRunWaits) {
    struct Case {
        const char* lines;
        bool waits;
        bool existsLeft;
        bool idLeft;
    };
    // A null lines entry stands for the full pair. The first case gets the exists line alone, the
    // null case gets that line plus the identifier, and the last two get the identifier after
    // their own text.
    const std::string id = std::string("AUTO_PLUGIN_LISTENING_ID=") + kFilterID + "\n";
    const Case cases[] = {
        {"AUTO_PLUGIN_EXISTS=1\n", false, false, false},
        {nullptr, true, false, false},  // both values, identifier equal
        {"AUTO_PLUGIN_EXISTS=0\n", false, true, false},
        {"", false, false, true},  // only the identifier: nothing deleted
    };
    for (const Case& c : cases) {
        fs::remove(scratch.file("editor/peer-seen.txt"));
        std::string lines = c.lines ? c.lines : "AUTO_PLUGIN_EXISTS=1\n";
        if (!c.lines || std::string(c.lines) != "AUTO_PLUGIN_EXISTS=1\n") lines += id;
        writeSettings(lines);
        auto host = startHost();
        // No automation plug-in is loaded here, so the test registers its own listener to catch
        // the descriptor the run reports.
        host->notifiers.push_back({nullptr, host->filterEvent(), rememberDescriptor, nullptr});
        ASSERT_EQ(host->runFilterFromMenu(), 0) << lines;
        EXPECT_EQ(editorRan(), !c.waits) << lines;
        EXPECT_EQ(waitingFlag(gLastNotified), c.waits) << lines;
        EXPECT_EQ(settings().find("AUTO_PLUGIN_EXISTS") != std::string::npos, c.existsLeft) << lines;
        EXPECT_EQ(settings().find("AUTO_PLUGIN_LISTENING_ID") != std::string::npos, c.idLeft) << lines;
        EXPECT_NE(settings().find("brushSize=10"), std::string::npos);
    }
}

TEST_F(FilterHandshakeTest, AnIdentifierThatDiffersIsNoMatchAndBothValuesGo) {
    const std::string upper = "D1445B02-3C40-11D4-97DC-24B0D0202940";
    // One character too many, the first one missing, upper case, and 700 characters where an
    // identifier has 36: the comparison takes in the whole text and its case.
    for (const std::string& other :
         {std::string(kFilterID) + "0", std::string(kFilterID).substr(1), upper, std::string(700, 'd')}) {
        fs::remove(scratch.file("editor/peer-seen.txt"));
        writeSettings("AUTO_PLUGIN_EXISTS=1\nAUTO_PLUGIN_LISTENING_ID=" + other + "\n");
        auto host = startHost();
        ASSERT_EQ(host->runFilterFromMenu(), 0);
        EXPECT_TRUE(editorRan()) << other;
        EXPECT_EQ(settings().find("AUTO_PLUGIN"), std::string::npos) << other;
    }
}

// One host serves the whole test, since a new one would load a new copy of the filter that has
// remembered nothing.
TEST_F(FilterHandshakeTest, TheRegistryIsReadOnceForAsLongAsTheHostRuns) {
    writeSettings(std::string("AUTO_PLUGIN_EXISTS=1\nAUTO_PLUGIN_LISTENING_ID=") + kFilterID + "\n");
    auto host = startHost();
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    EXPECT_FALSE(editorRan());
    // The values are gone, but the host still knows the listener: a second
    // menu run waits too, and a replay with 'AtWt' false runs for real.
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    EXPECT_FALSE(editorRan());
    // This is the replay a listener would make: 'AtWt' false asks for the real run, so the editor
    // starts and the result carries no waiting flag.
    kvhost::ActionDescriptorData replay;
    auto& wait = replay.put(fourCC("AtWt"));
    wait.value.type = kvhost::kTypeBoolean;
    wait.value.boolean = false;
    kvhost::ActionDescriptorData result;
    ASSERT_EQ(host->play(host->filterEvent(), &replay, kvhost::plugInDialogDisplay, &result), 0);
    EXPECT_TRUE(editorRan());
    EXPECT_FALSE(waitingFlag(&result));
}

// Both rounds use the same host, so the second relies on the listener remembered from the first. A
// missing 'AtWt' and a true one give the same result, and the played amount of 3.5 must come
// through beside the added flag.
TEST_F(FilterHandshakeTest, APlayedDescriptorWithoutAFalseWaitGetsTheWaitingFlagAdded) {
    writeSettings(std::string("AUTO_PLUGIN_EXISTS=1\nAUTO_PLUGIN_LISTENING_ID=") + kFilterID + "\n");
    auto host = startHost();
    for (bool withWaitKey : {false, true}) {
        kvhost::ActionDescriptorData played;
        auto& amount = played.put(fourCC("Amnt"));
        amount.value.type = kvhost::kTypeFloat;
        amount.value.number = 3.5;
        if (withWaitKey) {
            auto& wait = played.put(fourCC("AtWt"));
            wait.value.type = kvhost::kTypeBoolean;
            wait.value.boolean = true;
        }
        kvhost::ActionDescriptorData result;
        ASSERT_EQ(host->play(host->filterEvent(), &played, kvhost::plugInDialogSilent, &result), 0);
        EXPECT_TRUE(waitingFlag(&result)) << withWaitKey;
        ASSERT_NE(result.find(fourCC("Amnt")), nullptr);
        EXPECT_EQ(result.find(fourCC("Amnt"))->value.number, 3.5);
    }
    EXPECT_FALSE(editorRan());
}

// The recorded process number must be this process's own for the run to wait. The tests above
// record none and still wait, so an absent number is no mismatch. Both outcomes clear the values,
// the process number included, since the search is for their common prefix.
TEST_F(FilterHandshakeTest, ValuesLeftByAnotherHostProcessDoNotMakeTheRunWait) {
    for (const bool ours : {false, true}) {
        fs::remove(scratch.file("editor/peer-seen.txt"));
        const std::string pid = ours ? std::to_string(getpid()) : std::string("999999999");
        writeSettings(std::string("AUTO_PLUGIN_EXISTS=1\nAUTO_PLUGIN_LISTENING_ID=") + kFilterID +
                      "\nAUTO_PLUGIN_HOST_PID=" + pid + "\n");
        auto host = startHost();
        ASSERT_EQ(host->runFilterFromMenu(), 0);
        EXPECT_EQ(editorRan(), !ours) << pid;
        EXPECT_EQ(settings().find("AUTO_PLUGIN"), std::string::npos) << pid;
    }
}

// With the list suite withdrawn the filter cannot take part in the handshake. It starts the editor
// and leaves the exists value in place, although the two values would otherwise make it wait.
TEST_F(FilterHandshakeTest, WithoutTheHostsSuitesTheFilterRunsAlone) {
    writeSettings(std::string("AUTO_PLUGIN_EXISTS=1\nAUTO_PLUGIN_LISTENING_ID=") + kFilterID + "\n");
    auto host = startHost();
    host->withdrawSuite(kvhost::kActionListSuiteName);
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    EXPECT_TRUE(editorRan());
    EXPECT_NE(settings().find("AUTO_PLUGIN_EXISTS"), std::string::npos);
}

}  // namespace
