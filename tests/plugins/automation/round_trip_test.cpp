// The automation plug-in and the filter together in the stand-in host: a
// menu run becomes a placeholder, the layer is prepared as the settings say
// and the filter is replayed inside one history state.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "platform/host/host_codes.h"
#include "platform/host/plugin_info.h"
#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/host.h"

namespace {

namespace fs = std::filesystem;

// Runs both plug-ins in one simulated host and checks the document, the history and the settings
// file after a start-up or a menu run. SetUp lays out copies of the plug-ins, a link to the
// scripted editor and the path file that leads to it. A test then calls startHost, which writes
// the settings, loads the plug-ins and opens a one-layer document. Environment variables steer the
// editor and outlive a test, so SetUp sets them again. The mask byte 128 chosen there is the value
// that assertions look for in a transparency or mask plane.
class AutomationRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch.file("plugin"));
        fs::create_directories(scratch.file("editor"));
        fs::copy_file(KV_FILTER_PLUGIN, scratch.file("plugin/kvvarnel4ps_x64.so"));
        fs::copy_file(KV_AUTOMATION_PLUGIN, scratch.file("plugin/MorvaneVarnelAutomation.so"));
        fs::create_symlink(KV_EDITOR_PEER, scratch.file("editor/kvvarnel4_x64"));
        writeWholeFile(scratch.file("plugin/app-paths.conf"), "[kvvarnel4_x64]\nPath=" + scratch.file("editor") + "\n");
        setenv("KV_PEER_MODE", "ok", 1);
        setenv("KV_PEER_MASK", "128", 1);
        unsetenv("KV_PEER_RED");
    }

    // The settings file is written before the plug-ins load, because the automation plug-in adds
    // its own values to it at start-up; writing it afterwards would wipe them.
    void startHost(const std::string& settings, bool layerMask = false) {
        writeWholeFile(scratch.settingsFile(), "[General]\n" + settings);
        host = std::make_unique<hostsim::Host>();
        host->realTimeWaits = false;
        hostsim::Document d = hostsim::newDocument(3, 2, 8);
        d.layers.push_back(hostsim::solidLayer(d, "Layer 1", 10, 20, 30));
        // One mask sample per pixel: 3 x 2 pixels make 6, all at full 255.
        if (layerMask) d.layers[0].mask.assign(6, 255);
        d.target = 0;
        host->setDocument(d);
        std::string error;
        ASSERT_TRUE(host->loadAutomation(scratch.file("plugin/MorvaneVarnelAutomation.so"), &error)) << error;
        ASSERT_TRUE(host->loadFilter(scratch.file("plugin/kvvarnel4ps_x64.so"), {}, {}, &error)) << error;
    }

    ScratchFolder scratch;
    std::unique_ptr<hostsim::Host> host;
};

// The settings start without plug-in values, so what is found afterwards was written during
// loading.
TEST_F(AutomationRoundTripTest, StartUpRegistersAndRecordsThatItListens) {
    startHost("");
    EXPECT_EQ(host->automationStartupStatus(), 0);
    EXPECT_EQ(host->notifiers.size(), 1u);
    const std::string settings = readWholeFile(scratch.settingsFile());
    EXPECT_NE(settings.find("AUTO_PLUGIN_EXISTS=1"), std::string::npos);
    EXPECT_NE(settings.find("AUTO_PLUGIN_LISTENING_ID=d1445b02-3c40-11d4-97dc-24b0d0202940"), std::string::npos);
    // The host object lives in the test's own process, so the recorded process number must equal
    // getpid() here.
    EXPECT_NE(settings.find("AUTO_PLUGIN_HOST_PID=" + std::to_string(getpid())), std::string::npos);
}

// What the host reads before loading: the plug-in's identifier and that it
// is kept loaded from start-up on.
TEST_F(AutomationRoundTripTest, ExportsItsIdentifierAndPersistence) {
    // The library is opened directly, without a host, so the exported data is read before any
    // start-up call has run.
    void* library = dlopen(scratch.file("plugin/MorvaneVarnelAutomation.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    const auto* info =
        static_cast<const kvhost::AutomationPluginInfo*>(dlsym(library, kvhost::kAutomationPluginInfoName));
    ASSERT_NE(info, nullptr);
    // A size that differs from the header's struct would mean the two sides disagree on the
    // layout, and the fields below could not be relied on.
    EXPECT_EQ(info->size, int32_t(sizeof(kvhost::AutomationPluginInfo)));
    EXPECT_STREQ(info->pluginID, "921D74C0-B67C-4426-A9A3-713808776552");
    EXPECT_EQ(info->persistent, 1);
    EXPECT_STREQ(info->name, "Hidden");
    EXPECT_STREQ(info->category, "**Hidden**");
    EXPECT_EQ(info->terminologyClass, kvhost::fourCC("MvVA"));
    EXPECT_EQ(info->terminologyEvent, kvhost::fourCC("MvVA"));
    dlclose(library);
}

// The shutdown selector reaches nothing; Shutdown itself removes the
// notifier registered at start-up, once.
TEST_F(AutomationRoundTripTest, ShutdownRemovesTheNotifierOnce) {
    startHost("");
    ASSERT_EQ(host->notifiers.size(), 1u);
    EXPECT_EQ(host->callAutomation("Shutdown"), 0);
    EXPECT_EQ(host->notifiers.size(), 1u);
    // Opening the same path again yields the library that is already loaded, with its static
    // state. The exported function therefore acts on the registration made at the host's start-up.
    void* library = dlopen(scratch.file("plugin/MorvaneVarnelAutomation.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto shutdown = reinterpret_cast<kvhost::HostStatus (*)()>(dlsym(library, "KVAutomationShutdown"));
    ASSERT_NE(shutdown, nullptr);
    EXPECT_EQ(shutdown(), 0);
    EXPECT_TRUE(host->notifiers.empty());
    // With a foreign entry in the list, a second removal would show as a count of 0; the count
    // staying at 1 shows that the repeated call removes nothing.
    host->notifiers.push_back({nullptr, host->filterEvent(), nullptr, nullptr});  // not the plug-in's
    EXPECT_EQ(shutdown(), 0);
    EXPECT_EQ(host->notifiers.size(), 1u);
    host->notifiers.clear();
    dlclose(library);
}

// startHost is not used, since the suite's versions must be narrowed to 2 between creating the
// host and loading the plug-in. Loading itself still succeeds; the failure shows in the start-up
// status, with no notifier and no settings values left behind.
TEST_F(AutomationRoundTripTest, AHostWithoutTheReferenceSuiteThreeGetsSuiteNotFound) {
    writeWholeFile(scratch.settingsFile(), "[General]\n");
    host = std::make_unique<hostsim::Host>();
    host->offerSuite(kvhost::kActionReferenceSuiteName, {2});
    ASSERT_TRUE(host->loadAutomation(scratch.file("plugin/MorvaneVarnelAutomation.so")));
    EXPECT_EQ(host->automationStartupStatus(), kvhost::kSPSuiteNotFoundError);
    EXPECT_TRUE(host->notifiers.empty());
    EXPECT_EQ(readWholeFile(scratch.settingsFile()).find("AUTO_PLUGIN"), std::string::npos);
}

// The editor's 128 must land in the duplicate, which sits at index 1 and becomes the target, while
// the original keeps 255. Two history states mean the opening one plus a single one for
// duplicating and filtering together.
TEST_F(AutomationRoundTripTest, BothSettingsAbsentDuplicateTheLayerWithoutAMask) {
    startHost("");
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    const hostsim::Document& d = host->document();
    ASSERT_EQ(d.layers.size(), 2u);
    EXPECT_EQ(d.target, 1);
    EXPECT_EQ(d.layers[1].name, "Layer 1 copy");
    EXPECT_FALSE(d.layers[1].hasMask());
    EXPECT_EQ(d.layers[1].transparency[0], 128);
    EXPECT_EQ(d.layers[0].transparency[0], 255);
    ASSERT_EQ(host->history().size(), 2u);
    EXPECT_EQ(host->history()[1].name, "Morvane Varnel 4");
}

// Here the 128 goes into the new mask and the layer's transparency stays at 255. The composite
// channel must be selected again afterwards, so that the user is not left working on the mask.
TEST_F(AutomationRoundTripTest, LayerMaskWithoutNewLayerMasksTheTargetItself) {
    startHost("USE_LAYER_MASK=1\nCREATE_NEW_LAYER=0\n");
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    const hostsim::Document& d = host->document();
    ASSERT_EQ(d.layers.size(), 1u);
    ASSERT_TRUE(d.layers[0].hasMask());
    EXPECT_EQ(d.layers[0].mask[0], 128);
    EXPECT_EQ(d.layers[0].transparency[0], 255);
    EXPECT_TRUE(d.compositeChannelSelected);
    EXPECT_EQ(host->history().size(), 2u);
}

// The mask that exists is reused: its samples begin at 255 and the first one ends at 128, with no
// extra layer.
TEST_F(AutomationRoundTripTest, ALayerThatHasAMaskGetsNoSecondOne) {
    startHost("USE_LAYER_MASK=1\nCREATE_NEW_LAYER=0\n", true);
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    EXPECT_EQ(host->document().layers.size(), 1u);
    EXPECT_EQ(host->document().layers[0].mask[0], 128);
    EXPECT_EQ(host->history().size(), 2u);
}

// The mode is changed after SetUp chose "ok" and before the run starts the editor. One layer and
// one history state show that the prepared duplicate does not outlast the cancel.
TEST_F(AutomationRoundTripTest, ACancelledRunLeavesDocumentAndHistoryUnchanged) {
    setenv("KV_PEER_MODE", "cancel", 1);
    startHost("");
    host->runFilterFromMenu();
    EXPECT_EQ(host->document().layers.size(), 1u);
    EXPECT_EQ(host->document().layers[0].transparency[0], 255);
    EXPECT_EQ(host->history().size(), 1u);
}

}  // namespace
