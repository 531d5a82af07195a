// The filter plug-in run by the stand-in host: the layer goes through the
// shared segments to a scripted editor and comes back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "platform/host/plugin_info.h"
#include "tests/plugins/filter/peer/peer_pattern.h"
#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/host.h"

namespace {

namespace fs = std::filesystem;
using hostsim::Host;

// Sends a small layer through the filter to a scripted editor and checks what comes back in the
// layer, the history and the messages. SetUp builds the folders and loads the plug-in; a test sets
// environment variables that steer the editor, puts a document in place with useLayer and runs the
// filter. The editor records what it received in a file that peerSaw reads, and segmentsLeft looks
// for shared segments not cleaned up. The variables take effect per run, so one host can serve
// several cases, but its messages pile up unless cleared.
class FilterRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Temporary files are directed into the scratch folder before the plug-in loads, because
        // that folder is where segmentsLeft searches.
        setenv("TMP", scratch.path().c_str(), 1);
        fs::create_directories(scratch.file("plugin"));
        fs::create_directories(scratch.file("editor"));
        plugin = scratch.file("plugin/kvvarnel4ps_x64.so");
        fs::copy_file(KV_FILTER_PLUGIN, plugin);
        fs::create_symlink(KV_EDITOR_PEER, scratch.file("editor/kvvarnel4_x64"));
        writeWholeFile(scratch.file("plugin/app-paths.conf"), "[kvvarnel4_x64]\nPath=" + scratch.file("editor") + "\n");
        host = std::make_unique<Host>();
        std::string error;
        ASSERT_TRUE(host->loadFilter(plugin, {}, {}, &error)) << error;
        setenv("KV_PEER_MODE", "ok", 1);
        unsetenv("KV_PEER_MASK");
        unsetenv("KV_PEER_RED");
        unsetenv("KV_PEER_PATTERN");
        unsetenv("KV_PEER_HOLD");
    }
    // The host goes first, while TMP still names the scratch folder, so that nothing done during
    // unloading lands elsewhere.
    void TearDown() override {
        host.reset();
        unsetenv("TMP");
    }

    // One row of four pixels whose transparency is given.
    void useLayer(int depth, std::vector<uint16_t> transparency, uint16_t red = 100) {
        // The list's length is the width, and both rows receive the same values. With four
        // entries, pixel 1 of the second row is sample 1 * 4 + 1 = 5. Full transparency is 255 at
        // depth 8 and 32768 at depth 16.
        hostsim::Document d = hostsim::newDocument(int(transparency.size()), 2, depth);
        d.layers.push_back(hostsim::solidLayer(d, "Layer 1", red, 20, 30));
        for (int y = 0; y < 2; ++y)
            for (size_t x = 0; x < transparency.size(); ++x)
                d.layers[0].transparency[y * transparency.size() + x] = transparency[x];
        d.target = 0;
        host->setDocument(d);
    }

    // Reads whitespace-separated numbers until the end. A missing file gives an empty list, so the
    // size needs checking before an index is used.
    std::vector<int> peerSaw() {
        std::ifstream in(scratch.file("editor/peer-seen.txt"));
        std::vector<int> values;
        for (int v; in >> v;) values.push_back(v);
        return values;
    }

    // The search covers subfolders, and rfind with position 0 matches names that begin with the
    // prefix.
    bool segmentsLeft() {
        for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
            if (entry.path().filename().string().rfind("__morvaneVarnel", 0) == 0) return true;
        return false;
    }

    ScratchFolder scratch;
    std::string plugin;
    std::unique_ptr<Host> host;
};

// The host already holds this library, so closing it at the end gives back the test's own
// reference and leaves the host's copy loaded.
TEST_F(FilterRunTest, ExportsItsFactsAndEntry) {
    void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    const auto* info = static_cast<const kvhost::PluginInfo*>(dlsym(library, kvhost::kPluginInfoName));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->menuName, "Morvane Varnel 4...");
    EXPECT_STREQ(info->category, "Morvane Labs");
    EXPECT_STREQ(info->eventID, "d1445b02-3c40-11d4-97dc-24b0d0202940");
    EXPECT_EQ(info->maxWidth, 1000000);
    EXPECT_NE(dlsym(library, "PluginMain"), nullptr);
    dlclose(library);
}

// The editor's record begins with six numbers, then the first row's mask bytes from index 6 and
// the picture from index 10. A transparency of 1 goes out as 0 and is 0 on return; 0, 128 and 255
// keep their values.
TEST_F(FilterRunTest, TransparencyGoesOutAsMaskBytesAndComesBackUnchanged) {
    useLayer(8, {0, 1, 128, 255});
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    const std::vector<int> seen = peerSaw();
    ASSERT_GE(seen.size(), 10u);
    EXPECT_EQ(seen[0], 4);   // width
    EXPECT_EQ(seen[1], 2);   // height
    EXPECT_EQ(seen[2], 4);   // mask bytes per line
    // Four pixels of four bytes each.
    EXPECT_EQ(seen[3], 16);  // picture bytes per line
    EXPECT_EQ(seen[4], 0);   // no layer mask
    EXPECT_EQ(std::vector<int>(seen.begin() + 6, seen.begin() + 10), (std::vector<int>{0, 0, 128, 255}));
    // The picture's bytes run blue, green, red and a fourth at 255, so a layer of red 100, green
    // 20 and blue 30 appears as 30, 20, 100, 255.
    EXPECT_EQ(std::vector<int>(seen.begin() + 10, seen.begin() + 14), (std::vector<int>{30, 20, 100, 255}));
    EXPECT_EQ(host->document().layers[0].transparency, (std::vector<uint16_t>{0, 0, 128, 255, 0, 0, 128, 255}));
    EXPECT_EQ(host->history().size(), 2u);
    EXPECT_FALSE(segmentsLeft());
}

// While the editor has the layer the host shows the wait with its caption,
// its two lines and its 48 x 48 picture.
TEST_F(FilterRunTest, TheWaitShowsItsCaptionLinesAndPicture) {
    useLayer(8, {0, 255});
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    ASSERT_EQ(host->waits.size(), 1u);
    const hostsim::CapturedWait& wait = host->waits[0];
    EXPECT_EQ(wait.caption, "Morvane Varnel");
    EXPECT_EQ(wait.lines[0], "You are usingMorvane Varnel plug-in.");
    EXPECT_EQ(wait.lines[1], "To return Photoshop, go to Morvane Varnel and click \"O.K.\" or \"Cancel\"");
    EXPECT_EQ(wait.pictureWidth, 48);
    EXPECT_EQ(wait.pictureHeight, 48);
    ASSERT_EQ(wait.picture.size(), 48u * 48u * 3u);
    // Compares the first byte of the top left pixel with that of pixel 24, 24, at index (24 * 48 +
    // 24) * 3 = 3528.
    EXPECT_NE(wait.picture.front(), wait.picture[size_t(24 * 48 + 24) * 3]) << "a picture, not a flat square";
}

// The about box carries the maker's web address on a button of its own;
// choosing that button opens the page, OK does not.
TEST_F(FilterRunTest, AboutBoxOffersTheMakersAddress) {
    for (int32_t answer : {kvhost::kAnswerOk, kvhost::kAnswerWebAddress}) {
        // The host is shared by both answers, so what the previous round recorded is cleared
        // before counting.
        host->messages.clear();
        host->openedAddresses.clear();
        host->messageAnswer = answer;
        ASSERT_EQ(host->showFilterAbout(), 0);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].title, "Morvane Varnel 4");
        // A prefix test: the text must begin this way, and whatever follows is left open.
        EXPECT_EQ(host->messages[0].text.rfind("Morvane Varnel 4\n\nVersion 4.0 Release 1 (07/15/2014)", 0), 0u);
        EXPECT_EQ(host->messages[0].addressButton, "www.morvanelabs.com");
        if (answer == kvhost::kAnswerWebAddress)
            EXPECT_EQ(host->openedAddresses, std::vector<std::string>{"http://www.morvanelabs.com"});
        else EXPECT_TRUE(host->openedAddresses.empty());
    }
}

TEST_F(FilterRunTest, EditedMaskBytesReachTheLayerAtBothDepths) {
    struct Case {
        int mask;
        uint16_t eight, sixteen;
    };
    // Both ends snap: 0 and 1 become fully transparent, 254 and 255 fully opaque. The 16-bit value
    // is not the 8-bit result times 128: mask 128 gives 16449, where 128 * 128 would be 16384.
    const Case cases[] = {{0, 0, 0},         {1, 0, 0},         {2, 1, 129},       {126, 126, 16190},
                          {128, 128, 16449}, {253, 254, 32638}, {254, 255, 32768}, {255, 255, 32768}};
    for (const Case& c : cases) {
        setenv("KV_PEER_MASK", std::to_string(c.mask).c_str(), 1);
        // The layer starts opaque at both depths, so a lower result can only come from the
        // editor's byte.
        useLayer(8, {255, 255});
        ASSERT_EQ(host->runFilterFromMenu(), 0);
        EXPECT_EQ(host->document().layers[0].transparency[0], c.eight) << c.mask;
        useLayer(16, {32768, 32768});
        ASSERT_EQ(host->runFilterFromMenu(), 0);
        EXPECT_EQ(host->document().layers[0].transparency[0], c.sixteen) << c.mask;
    }
}

// Mask 16 weighs the editor's colour by 16 / 32 = 0.5, so red becomes 200 * 0.5 + 100 * 0.5 = 150.
// On the 16-bit layer the editor's 200 counts as 25600, and 25600 * 0.5 + 10000 * 0.5 = 17800.
TEST_F(FilterRunTest, ChangedColoursBlendInTheSoftBandOnly) {
    setenv("KV_PEER_RED", "200", 1);
    setenv("KV_PEER_MASK", "16", 1);
    useLayer(8, {255}, 100);
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    EXPECT_EQ(host->document().layers[0].red[0], 150);
    useLayer(16, {32768}, 10000);
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    EXPECT_EQ(host->document().layers[0].red[0], 17800);
    // The editor still sends red 200, but 252 lies above 250, so the layer's own 100 stays.
    setenv("KV_PEER_MASK", "252", 1);
    useLayer(8, {255}, 100);
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    EXPECT_EQ(host->document().layers[0].red[0], 100);
}

// The colour write-back over a layer of 7 x 40 pixels: mask rows padded to
// the segment's alignment, the rectangle written in bands of 40 / 16 = 2
// rows, mask and colours different at every pixel. With t the mask byte:
// t below 5 or above 250 keeps the layer's sample; else w = t / 32 below 32,
// (255 - t) / 32 above 223, 1 between, and the sample becomes
// trunc(seg w + in (1 - w)) in single precision, seg the editor's byte
// (times 128 on a 16-bit layer).
TEST_F(FilterRunTest, ColourWriteBackPixelByPixelOverSeveralBands) {
    const int w = 7, h = 40;
    setenv("KV_PEER_PATTERN", "1", 1);
    for (int depth : {8, 16}) {
        SCOPED_TRACE(testing::Message() << depth << "-bit layer");
        hostsim::Document d = hostsim::newDocument(w, h, depth);
        d.layers.push_back(hostsim::solidLayer(d, "Layer 1", 0, 0, 0));
        hostsim::Layer& layer = d.layers[0];
        // Pointers to the planes let one loop index cover red, green and blue, in the order the
        // colour function of the pattern is asked for them.
        hostsim::Plane* planes[3] = {&layer.red, &layer.green, &layer.blue};
        auto layerSample = [depth](int c, int x, int y) {
            // Channel 2 at x 6, y 39 gives (66 + 195 + 120) % 256 = 125, or 125 * 120 + 7 = 15007
            // at depth 16. The largest 16-bit sample is 255 * 120 + 7 = 30607, below the full
            // value of 32768.
            const int v = (x * 11 + y * 5 + c * 60) % 256;
            return uint16_t(depth == 8 ? v : v * 120 + 7);
        };
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) (*planes[c])[size_t(y) * w + x] = layerSample(c, x, y);
        d.target = 0;
        host->setDocument(d);
        ASSERT_EQ(host->runFilterFromMenu(), 0);
        const hostsim::Layer& out = host->document().layers[0];
        const hostsim::Plane* outPlanes[3] = {&out.red, &out.green, &out.blue};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The mask byte is worked out again from the pattern header, so the expectation
                // does not depend on the file the editor writes.
                const int t = peerpattern::mask(x, y);
                for (int c = 0; c < 3; ++c) {
                    const uint16_t in = layerSample(c, x, y);
                    uint16_t expected = in;
                    if (t >= 5 && t <= 250) {
                        const float weight = t < 32 ? float(t) / 32.0f : t > 223 ? float(255 - t) / 32.0f : 1.0f;
                        const float seg = float(peerpattern::colour(c, x, y)) * (depth == 16 ? 128.0f : 1.0f);
                        // Float is used throughout because the sum is truncated: in double
                        // precision a result close to a whole number could fall on its other side.
                        // With t = 8, an editor byte of 200 and a layer sample of 100 at depth 8,
                        // this gives 200 * 0.25 + 100 * 0.75 = 125.
                        expected = uint16_t(seg * weight + float(in) * (1.0f - weight));
                    }
                    ASSERT_EQ((*outPlanes[c])[size_t(y) * w + x], expected)
                        << "pixel " << x << "," << y << " channel " << c << " mask " << t;
                }
            }
    }
}

// Cancel, error, crash and hang end alike for the host: a cancelled result, the old layer and no
// new history state.
TEST_F(FilterRunTest, EditorsThatDoNotAnswerOkLeaveTheLayerAndNoSegments) {
    struct Case {
        const char* mode;
        kvhost::ModalWaitEnd key;
    };
    for (const Case c :
         {Case{"cancel", kvhost::kWaitPollDone}, Case{"error", kvhost::kWaitPollDone},
          Case{"crash", kvhost::kWaitPollDone}, Case{"hang", kvhost::kWaitEnter}, Case{"hang", kvhost::kWaitEscape}}) {
        setenv("KV_PEER_MODE", c.mode, 1);
        // A mask of 0 would clear the layer if it were read back, so a transparency still at 255
        // shows that the write-back was skipped.
        setenv("KV_PEER_MASK", "0", 1);
        useLayer(8, {255, 128});
        // An editor that hangs does not end the wait by itself, so the user's key is queued before
        // the run.
        if (c.key != kvhost::kWaitPollDone) host->waitAnswers.push_back({c.key, 3});
        EXPECT_EQ(host->runFilterFromMenu(), kvhost::userCanceledErr) << c.mode;
        EXPECT_EQ(host->document().layers[0].transparency[0], 255) << c.mode;
        EXPECT_EQ(host->history().size(), 1u) << c.mode;
        // Only an editor that vanished without a word is reported; it shows
        // its own errors, and a cancel or the user's key needs no message.
        const bool vanished = std::string(c.mode) == "crash";
        EXPECT_EQ(host->messages.size(), vanished ? 1u : 0u) << c.mode;
        if (vanished) {
            EXPECT_EQ(host->messages[0].text, "Error: the editor ended without an answer. The layer is unchanged.");
        }
        // The count above is per case, and the host is shared by all of them.
        host->messages.clear();
        EXPECT_FALSE(segmentsLeft()) << c.mode;
    }
}

// An editor that answered OK but left a segment's lock held: what that lock
// guards is not read into the layer; the run ends with the write-back's own
// message. The record's lock held leaves the parameter block alone but the
// mask still comes back.
TEST_F(FilterRunTest, ASegmentLeftLockedIsNotReadBack) {
    struct Case {
        const char* hold;
        int16_t result;
        const char* message;  // none when null
        int transparency;     // not checked when negative
    };
    // With the mask held the transparency keeps its 255. With the picture held it is left
    // unchecked, as the mask may already have been written by then. With the record held the run
    // succeeds and mask 1 becomes transparency 0.
    for (const Case c : {Case{"mask", kvhost::userCanceledErr, "Error: cannot update mask.", 255},
                         Case{"image", kvhost::userCanceledErr, "Error: saveAOutPlane R failure.", -1},
                         Case{"param", kvhost::noErr, nullptr, 0}}) {
        setenv("KV_PEER_HOLD", c.hold, 1);
        setenv("KV_PEER_MASK", "1", 1);
        setenv("KV_PEER_RED", "200", 1);
        // Sets up a new opaque layer, so a mask written in the previous case cannot affect this
        // one.
        useLayer(8, {255, 255});
        EXPECT_EQ(host->runFilterFromMenu(), c.result) << c.hold;
        if (c.transparency >= 0) {
            EXPECT_EQ(host->document().layers[0].transparency[0], c.transparency) << c.hold;
        }
        ASSERT_EQ(host->messages.size(), c.message ? 1u : 0u) << c.hold;
        if (c.message) {
            EXPECT_EQ(host->messages[0].text, c.message) << c.hold;
        }
        host->messages.clear();
        EXPECT_FALSE(segmentsLeft()) << c.hold;
    }
}

TEST_F(FilterRunTest, LayersTheFilterCannotTakeAreRefusedWithAMessage) {
    useLayer(8, {255});
    // The flag is set after useLayer, which replaces the whole document and would drop it.
    host->document().layers[0].background = true;
    EXPECT_EQ(host->runFilterFromMenu(), kvhost::userCanceledErr);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Background layers cannot be used. Please create a duplicate layer.");
    EXPECT_EQ(host->messages[0].title, "Cannot Proceed");
    useLayer(8, {255});
    host->document().layers[0].transparencyLocked = true;
    EXPECT_EQ(host->runFilterFromMenu(), kvhost::userCanceledErr);
    // Messages are not cleared between the two refusals, so the second one is at index 1.
    ASSERT_EQ(host->messages.size(), 2u);
    EXPECT_EQ(host->messages[1].text, "Transparency is locked, please unclock the transparency.");
    EXPECT_FALSE(segmentsLeft());
}

// The two planes start with different values, 64 and 255, which tells them apart: the editor must
// receive 64 together with the layer mask flag, and its 128 must return to the mask.
TEST_F(FilterRunTest, ALayerMaskIsEditedInPlaceOfTheTransparency) {
    setenv("KV_PEER_MASK", "128", 1);
    useLayer(8, {255, 255});
    host->document().layers[0].mask = {64, 255, 64, 255};
    ASSERT_EQ(host->runFilterFromMenu(), 0);
    const std::vector<int> seen = peerSaw();
    EXPECT_EQ(seen[4], 1);
    EXPECT_EQ(seen[6], 64);
    EXPECT_EQ(host->document().layers[0].mask[0], 128);
    EXPECT_EQ(host->document().layers[0].transparency[0], 255);
}

TEST_F(FilterRunTest, NoEditorWhereTheAppPathSaysIsALaunchFailure) {
    // The path file is rewritten after SetUp has loaded the plug-in, so this also shows that the
    // path is looked up when the editor is launched and not at load time.
    writeWholeFile(scratch.file("plugin/app-paths.conf"), "[kvvarnel4_x64]\nPath=" + scratch.file("nowhere") + "\n");
    useLayer(8, {255});
    EXPECT_EQ(host->runFilterFromMenu(), kvhost::userCanceledErr);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Error: launch plug-in failure.");
    // A launch that fails must still remove whatever segments were made for the editor.
    EXPECT_FALSE(segmentsLeft());
}

}  // namespace
