// The filter plug-in under a broken or hostile host: records without the
// callbacks it needs, rectangles anywhere in the 32-bit range, a start
// without prepare and pixels served only inside the document. Each run ends
// with a result word; none crashes or reads past what the host served.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Compared character for character with the last message the host received, so a change to the
// plug-in's wording must be made here too.
constexpr const char* kTooLarge = "The layer is too large for this filter.";

// One broken record and the outcome it must lead to. The tamper function edits the record the
// simulated host built, so a case states only what differs from a normal run.
struct HostileRecord {
    const char* name;
    std::function<void(kvhost::FilterRecord&)> tamper;
    bool skipPrepare;
    int16_t expectedResult;
    const char* expectedMessage;  // null: no message
    bool layerMasked;             // the editor's mask reached the layer
};

// GoogleTest finds this overload through the type's namespace and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const HostileRecord& c, std::ostream* out) { *out << c.name; }

// Keeps the two rectangles in step, the 16-bit one receiving just the low 16 bits: INT_MAX becomes
// -1 and INT_MIN becomes 0. The record must already have its bigDocumentData.
void setFilterRect(kvhost::FilterRecord& r, kvhost::HostRect32 rect) {
    r.bigDocumentData->filterRect32 = rect;
    r.filterRect = {int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom), int16_t(rect.right)};
}

// SetUp lays out a small installation in the scratch folder, and each case then runs in a forked
// child that inherits the environment set here. The parent only waits and judges the exit status.
class FilterHostileHostTest : public ::testing::TestWithParam<HostileRecord> {
protected:
    void SetUp() override {
        setenv("TMP", scratch.path().c_str(), 1);
        fs::create_directories(scratch.file("plugin"));
        fs::create_directories(scratch.file("editor"));
        fs::copy_file(KV_FILTER_PLUGIN, scratch.file("plugin/kvvarnel4ps_x64.so"));
        fs::create_symlink(KV_EDITOR_PEER, scratch.file("editor/kvvarnel4_x64"));
        // The section name matches the name of the link in the editor folder, and Path points at
        // that folder, which leads the plug-in to the scripted peer instead of a real editor.
        writeWholeFile(scratch.file("plugin/app-paths.conf"), "[kvvarnel4_x64]\nPath=" + scratch.file("editor") + "\n");
        setenv("KV_PEER_MODE", "ok", 1);
        // The peer fills the whole mask with 128, the value runCase later looks for in the layer's
        // transparency.
        setenv("KV_PEER_MASK", "128", 1);
        unsetenv("KV_PEER_RED");
    }
    void TearDown() override { unsetenv("TMP"); }

    // The run in a child process: a crash or a hang is a failed case, not a
    // lost test program. True when the child saw what the case expects.
    bool runInChild(const HostileRecord& c) {
        // The child gets a copy of unwritten stdio buffers, so text still pending here could be
        // printed twice.
        std::fflush(nullptr);
        const pid_t child = fork();
        // The exit code is the one thing the parent learns, because GoogleTest failures recorded
        // in the child would die with it. That is why runCase returns a bool and prints to stderr.
        // _exit also keeps the child from running the parent's exit handlers.
        if (child == 0) _exit(runCase(c) ? 0 : 1);
        const auto end = Clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (Clock::now() < end) {
            // With WNOHANG the call returns 0 while the child is still running, so the loop can
            // keep watching the deadline.
            if (waitpid(child, &status, WNOHANG) == child) {
                if (WIFSIGNALED(status)) ADD_FAILURE() << "the host process died of signal " << WTERMSIG(status);
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(child, SIGKILL);
        // Waits without WNOHANG to collect the killed child, which would otherwise remain as a
        // zombie.
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the run never ended";
        return false;
    }

    bool runCase(const HostileRecord& c) {
        hostsim::Host host;
        host.realTimeWaits = false;
        if (!host.loadFilter(scratch.file("plugin/kvvarnel4ps_x64.so"))) return false;
        hostsim::Document d = hostsim::newDocument(4, 2, 8);
        d.layers.push_back(hostsim::solidLayer(d, "Layer 1", 10, 20, 30));
        d.target = 0;
        host.setDocument(d);
        host.tamperFilterRecord = c.tamper;
        host.skipPrepare = c.skipPrepare;
        const int16_t result = int16_t(host.runFilterFromMenu());
        bool ok = true;
        if (result != c.expectedResult) {
            std::fprintf(stderr, "result %d, expected %d\n", result, c.expectedResult);
            ok = false;
        }
        // No message and an expected null both turn into the empty string, so a message nobody
        // expected fails the case as well.
        const std::string message = host.messages.empty() ? std::string() : host.messages.back().text;
        if (message != (c.expectedMessage ? c.expectedMessage : "")) {
            std::fprintf(stderr, "message \"%s\", expected \"%s\"\n", message.c_str(),
                         c.expectedMessage ? c.expectedMessage : "");
            ok = false;
        }
        // A mask byte of 128 comes back as 128 on an 8-bit layer: 127 * 1.007905 + 0.45 is about
        // 128.45, cut to 128. The first pixel is enough because the peer's mask is uniform.
        const uint16_t transparency = host.document().layers[0].transparency[0];
        if ((transparency == 128) != c.layerMasked) {
            std::fprintf(stderr, "transparency %d\n", transparency);
            ok = false;
        }
        return ok;
    }

    ScratchFolder scratch;
};

TEST_P(FilterHostileHostTest, EndsWithAResultWordAndReadsOnlyWhatWasServed) { EXPECT_TRUE(runInChild(GetParam())); }

const HostileRecord kHostileRecords[] = {
    {"NoHandleProcs", [](kvhost::FilterRecord& r) { r.handleProcs = nullptr; }, false, kvhost::filterBadParameters,
     nullptr, false},
    {"HandleProcsWithoutLock",
     [](kvhost::FilterRecord& r) {
         // Static because the record still points at it after the lambda returns, and a copy so
         // that the host's own table stays intact.
         static kvhost::HandleProcs procs;
         procs = *r.handleProcs;
         procs.lockProc = nullptr;
         r.handleProcs = &procs;
     },
     false, kvhost::filterBadParameters, nullptr, false},
    {"NoAdvanceState", [](kvhost::FilterRecord& r) { r.advanceState = nullptr; }, false, kvhost::filterBadParameters,
     nullptr, false},
    {"DescriptorWithoutReaderProcs",
     [](kvhost::FilterRecord& r) {
         static kvhost::ReadDescriptorProcs none{};
         r.descriptorParameters->readDescriptorProcs = &none;
         // A descriptor is present but there is no function to read it with. The run must carry on
         // with the default display flag and still apply the mask.
         r.descriptorParameters->descriptor = r.handleProcs->newProc(8);
     },
     false, 0, nullptr, true},
    {"FilterRectOverTheWholeIntRange",
     [](kvhost::FilterRecord& r) {
         // Each side is 4294967295 long, which doesn't fit a signed 32-bit integer, so even the
         // width can't be computed in int.
         setFilterRect(r, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
     },
     false, kvhost::userCanceledErr, kTooLarge, false},
    {"StartWithoutPrepareOnAHugeLayer",
     [](kvhost::FilterRecord& r) {
         // At four bytes a pixel, a single row takes 2147483652 bytes, just past INT_MAX. With
         // prepare skipped, the start selector has to refuse the size itself.
         const int32_t wide = (1 << 29) + 1;
         r.imageSize = r.bigDocumentData->imageSize32 = {1, wide};
         setFilterRect(r, {0, 0, 1, wide});
     },
     true, kvhost::userCanceledErr, kTooLarge, false},
    {"FilterRectBeyondTheImageServedClipped",
     [](kvhost::FilterRecord& r) {
         r.supportsPadding = 0;  // the host serves the part inside the document and says nothing
         // The rectangle is 2002 rows by 2004 columns over a document of 2 by 4, so nearly all of
         // it has no pixels behind it.
         setFilterRect(r, {0, 0, 2 + 2000, 4 + 2000});
     },
     false, 0, nullptr, true},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// the name of a new case must follow that.
INSTANTIATE_TEST_SUITE_P(Records, FilterHostileHostTest, ::testing::ValuesIn(kHostileRecords),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
