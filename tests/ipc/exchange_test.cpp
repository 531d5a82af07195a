/*
 * Plays both sides of the exchange in real processes. The test creates and fills the shared
 * segments, a forked child runs kvIpcRunEditorExchange with a scripted window, and the test then
 * inspects what the child left in the record and the planes. The child's host calls come back
 * through a text file, since its ordinary memory is separate after the fork. The cases cover
 * window results, damaged or misfitting segments, thrown failures, missing segments, held locks
 * and files cut short.
 */
#include "child_process.h"
#include "ipc_test_folder.h"

#include "ipc/kv_ipc_editor_exchange.h"
#include "ipc/kv_ipc_params.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace {
// At this width a mask line takes 8 bytes, 3 of them padding, and a picture line takes 4 x 5 = 20.
// Code that mistakes the width for the line length therefore touches a different byte and shows up
// in the checks.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
constexpr unsigned char kMaskOnEntry = 126;
constexpr unsigned char kFilterBlock[16] = {1, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 64};

// The filter plug-in's part: create and fill the three segments.
struct PluginSide {
    PluginSide() : param(kKvIpcParamSegment, 1) {
        // The record has to be started first, because the line lengths it holds size the other two
        // segments: 3 x 8 = 24 mask bytes and 3 x 20 = 60 picture bytes. That is also why those
        // two are pointers, made in the body, while param is a plain member.
        kvIpcStartRecord(record(), kWidth, kHeight, false);
        kvIpcStoreFilterParams(param, kFilterBlock);
        mask = std::make_unique<KvIpcByteSegment>(kKvIpcMaskSegment, kHeight * record().maskBytesPerLine);
        argb = std::make_unique<KvIpcByteSegment>(kKvIpcArgbSegment, kHeight * record().argbBytesPerLine);
        for (int y = 0; y < kHeight; ++y)
            std::memset(maskBytes() + y * record().maskBytesPerLine, kMaskOnEntry, kWidth);
        std::memset(argb->getData(), 255, argb->elementCount());
    }
    KvIpcParams& record() { return *param.getData(); }
    unsigned char* maskBytes() { return mask->getData(); }
    // Covers the padding as well as the pixels, so a stray write between rows is noticed too.
    std::vector<unsigned char> maskCopy() { return {maskBytes(), maskBytes() + mask->elementCount()}; }

    KvIpcParamSegment param;
    std::unique_ptr<KvIpcByteSegment> mask;
    std::unique_ptr<KvIpcByteSegment> argb;
};

using Window = std::function<KvIpcWindowOutcome(const KvPlanes&)>;

// The editor program's part, recording every call with the status byte as
// the plug-in would see it at that moment.
class ScriptedHost : public KvIpcEditorHost {
public:
    // With a null watched, the events carry no status. Otherwise it is the test's own mapping,
    // inherited through the fork, so the status is read independently of the mapping the editor
    // opens for itself.
    ScriptedHost(Window window, const KvIpcParams* watched) : window_(std::move(window)), watched_(watched) {}

    void trace(const char* message, const char* value) override {
        add(std::string("trace ") + message + " - " + value);
    }
    void tracePointer(const char* message, const void* pointer) override {
        add(std::string("trace ") + message + (pointer ? " - pointer" : " - null"));
    }
    void traceNow(const char* message) override { add(std::string("trace ") + message + " - now"); }
    void showErrorReport(int code, const char* title) override {
        add("report " + std::to_string(code) + " " + title + statusNow());
    }
    void releaseProgramObjects() override { add("release" + statusNow()); }
    KvIpcWindowOutcome runWindow(const KvPlanes& planes) override {
        // Recorded before the window runs, so the event is there even when the window throws.
        add("window " + std::to_string(planes.width) + "x" + std::to_string(planes.height) + " lines " +
            std::to_string(planes.maskBytesPerLine) + "/" + std::to_string(planes.argbBytesPerLine));
        return window_(planes);
    }

    std::vector<std::string> events;

private:
    void add(std::string event) { events.push_back(std::move(event)); }
    std::string statusNow() const {
        return watched_ ? " status " + std::to_string(kvIpcReadStatus(*watched_)) : std::string();
    }

    Window window_;
    const KvIpcParams* watched_;
};

class ExchangeTest : public IpcTestFolder {
protected:
    // Runs the editor's side in a second process; its host's calls come back
    // through a file.
    pid_t startEditor(Window window, const KvIpcParams* watched,
                      std::chrono::milliseconds lockBound = std::chrono::seconds(5)) {
        const std::string eventsPath = tmp_ + "/events.txt";
        // Everything is captured by value and the child keeps its own copies. The stream closes
        // when this lambda returns, before startChild calls _exit, which would not flush it.
        return startChild([=] {
            ScriptedHost host(window, watched);
            KvIpcExchangeOptions options;
            options.lockWaitBound = lockBound;
            const int code = kvIpcRunEditorExchange(host, options);
            std::ofstream out(eventsPath);
            for (const std::string& event : host.events) out << event << "\n";
            return code;
        });
    }

    int runEditor(Window window, const KvIpcParams* watched,
                  std::chrono::milliseconds lockBound = std::chrono::seconds(5)) {
        // Waiting here matters for the event checks as well: the file is written only after the
        // exchange has returned, so events() is meaningful once the child has ended.
        return waitForChild(startEditor(std::move(window), watched, lockBound));
    }

    std::vector<std::string> events() const {
        // Each editor run overwrites the file, so a test that loops must look at the events before
        // it starts the next run. A file that cannot be opened gives an empty list.
        std::ifstream in(tmp_ + "/events.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    bool sawEvent(const std::string& event) const {
        const auto all = events();
        // Compares the whole line, including any status at its end, so the expected text depends
        // on whether the run had a watched record.
        return std::find(all.begin(), all.end(), event) != all.end();
    }

    bool windowRan() const {
        const auto all = events();
        return std::any_of(all.begin(), all.end(), [](const std::string& e) { return e.rfind("window", 0) == 0; });
    }
};

// A window that leaves the planes alone and simply returns the given outcome.
Window answering(int result, bool colorsAdjusted = false) {
    return [=](const KvPlanes&) { return KvIpcWindowOutcome{result, colorsAdjusted}; };
}

TEST_F(ExchangeTest, OkEditsInPlaceAndHandsBackColoursFlagBeforeStatus) {
    PluginSide plugin;
    // Started without waiting, because the test has to watch the record while the editor is still
    // running.
    const pid_t editor = startEditor(
        [](const KvPlanes& planes) {
            planes.mask[0] = 255;
            // Offset 8 x 2 + 4 = 20 is the last pixel of the last mask row, and 20 + 2 = 22 below
            // is byte 2 of the first pixel in the second picture row. Both are wrong places if the
            // line lengths are.
            planes.mask[planes.maskBytesPerLine * 2 + 4] = 1;
            planes.argb[planes.argbBytesPerLine + 2] = 17;
            return KvIpcWindowOutcome{0, true};
        },
        nullptr);
    // The status is the completion signal: once it has left 255, the colours
    // flag must already be there.
    while (kvIpcReadStatus(plugin.record()) == KVIPC_STATUS_RUNNING) {}
    // Checked before waitForChild on purpose: after the child has ended, the flag would be there
    // whichever of the two was written first.
    EXPECT_EQ(plugin.record().colorChanged, 1);
    EXPECT_EQ(waitForChild(editor), 0);

    EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_OK);
    EXPECT_EQ(plugin.maskBytes()[0], 255);
    EXPECT_EQ(plugin.maskBytes()[plugin.record().maskBytesPerLine * 2 + 4], 1);
    EXPECT_EQ(plugin.argb->getData()[plugin.record().argbBytesPerLine + 2], 17);
    EXPECT_EQ(plugin.record().message[0], '\0');
    unsigned char block[16];
    kvIpcLoadFilterParams(plugin.param, block);
    EXPECT_EQ(std::memcmp(block, kFilterBlock, 16), 0);

    // The editor released every lock and removed the names; the plug-in's
    // mappings stay readable.
    EXPECT_EQ(plugin.mask->tryLock(), 0);
    EXPECT_EQ(plugin.argb->tryLock(), 0);
    EXPECT_EQ(plugin.param.tryLock(), 0);
    EXPECT_FALSE(std::filesystem::exists(segmentFile(kKvIpcArgbSegment)));
    EXPECT_FALSE(std::filesystem::exists(segmentFile(kKvIpcParamSegment)));

    // The whole list is compared, so an additional call or a changed order fails as well. The last
    // event is a bare "release" because this run has no watched record.
    const std::vector<std::string> expected = {
        "trace KQ-Main(), get param from IPC - begin",
        "trace KQ-Main(), get param from IPC - end - pointer",
        "trace KQ-Main(), get Mask from IPC - begin",
        "trace KQ-Main(), get Mask from IPC - end - pointer",
        "trace KQ-Main(), get image from IPC - begin",
        "trace KQ-Main(), get image from IPC - end - pointer",
        "window 5x3 lines 8/20",
        "trace KQ-Main() Varnel 3 - end - now",
        "release",
    };
    EXPECT_EQ(events(), expected);
}

struct OutcomeCase {
    const char* what;
    int windowResult;
    bool colorsAdjusted;
    unsigned char status;
    std::int32_t colorChanged;
    const char* message;
};

TEST_F(ExchangeTest, WindowResultBecomesTheStatus) {
    // The cancel row adjusts colours and still expects 0: the flag is handed back only together
    // with an OK status.
    const OutcomeCase cases[] = {
        {"OK, colours untouched", 0, false, KVIPC_STATUS_OK, 0, ""},
        {"OK, colours adjusted", 0, true, KVIPC_STATUS_OK, 1, ""},
        {"cancel", 1, true, KVIPC_STATUS_CANCELLED, 0, ""},
        {"failed level scaling", -1, false, KVIPC_STATUS_ERROR, 0, "unknown error from GUI"},
        {"unknown result", 7, false, KVIPC_STATUS_ERROR, 0, "unknown error from GUI"},
    };
    for (const OutcomeCase& c : cases) {
        PluginSide plugin;
        // The exit code is 0 even in the rows that end with an error status. It says that the
        // exchange ran through, while the status carries the window's answer; the failures in
        // later tests return -1.
        EXPECT_EQ(runEditor(answering(c.windowResult, c.colorsAdjusted), nullptr), 0) << c.what;
        EXPECT_EQ(kvIpcReadStatus(plugin.record()), c.status) << c.what;
        EXPECT_EQ(plugin.record().colorChanged, c.colorChanged) << c.what;
        EXPECT_STREQ(plugin.record().message, c.message) << c.what;
    }
}

TEST_F(ExchangeTest, CancelLeavesTheMaskAsTheWindowLeftIt) {
    PluginSide plugin;
    EXPECT_EQ(runEditor(
                  [](const KvPlanes& planes) {
                      // This pixel goes from 126 to 1 and has to stay 1: the editor does not
                      // restore the mask on cancel.
                      planes.mask[3] = 1;
                      return KvIpcWindowOutcome{1, false};
                  },
                  nullptr),
              0);
    EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_CANCELLED);
    EXPECT_EQ(plugin.maskBytes()[3], 1);
}

struct DamageCase {
    const char* what;
    bool mask;      // damage the mask's trailer rather than the picture's
    bool inWindow;  // damage while the window runs rather than before
    const char* title;
    const char* message;
};

TEST_F(ExchangeTest, DamagedTrailerIsReportedBeforeTheErrorStatus) {
    const DamageCase cases[] = {
        {"picture before", false, false, "IPC Memory Verify Failed", "IPC memory verify fail"},
        {"mask before", true, false, "IPC Memory Verify Failed", "IPC memory verify fail"},
        {"picture after", false, true, "IPC Memory Verify Failed after processing",
         "IPC memory verify fail after processing"},
        {"mask after", true, true, "IPC Memory Verify Failed after processing",
         "IPC memory verify fail after processing"},
    };
    for (const DamageCase& c : cases) {
        PluginSide plugin;
        // Taken before the fork because KvPlanes as used here gives line lengths, not segment
        // sizes. The trailer begins right after the data, so the window reaches it at mask + 24 or
        // argb + 60.
        const std::size_t maskBytes = plugin.mask->elementCount();
        const std::size_t argbBytes = plugin.argb->elementCount();
        if (!c.inWindow) (c.mask ? plugin.mask->trailer() : plugin.argb->trailer())[5] = 0;
        const int code = runEditor(
            [&c, maskBytes, argbBytes](const KvPlanes& planes) {
                if (c.inWindow) (c.mask ? planes.mask + maskBytes : planes.argb + argbBytes)[15] = 9;
                // Claims success with adjusted colours, so the error status and the zero colours
                // flag below show that trailer damage overrides a good answer.
                return KvIpcWindowOutcome{0, true};
            },
            &plugin.record());
        EXPECT_EQ(code, -1) << c.what;
        EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_ERROR) << c.what;
        EXPECT_STREQ(plugin.record().message, c.message) << c.what;
        EXPECT_EQ(plugin.record().colorChanged, 0) << c.what;
        EXPECT_EQ(windowRan(), c.inWindow) << c.what;
        // Together these two events fix the order: the report appears while the status is still
        // 255, then the error status 2 is stored, and only then are the program's objects
        // released.
        EXPECT_TRUE(sawEvent(std::string("report 2005 ") + c.title + " status 255")) << c.what;
        EXPECT_TRUE(sawEvent("release status 2")) << c.what;
    }
}

TEST_F(ExchangeTest, PictureTrailerDamageIsTraced) {
    PluginSide plugin;
    plugin.argb->trailer()[0] = 0;
    EXPECT_EQ(runEditor(answering(0), nullptr), -1);
    EXPECT_TRUE(sawEvent("trace KQ-Main(), memVerify(), argb_p - pointer"));
}

struct MisfitCase {
    const char* what;
    std::int32_t width, height, maskLine, argbLine;
};

TEST_F(ExchangeTest, RecordThatDoesNotFitItsSegmentsIsRefusedUntouched) {
    // The segments hold 24 and 60 bytes. One row more needs 4 x 8 = 32 and 4 x 20 = 80; a picture
    // line of 24 needs 3 x 24 = 72. Lines of 4 and 16 bytes would fit the segments but cannot hold
    // five pixels, which need 5 and 20.
    const MisfitCase cases[] = {
        {"one row too many", kWidth, kHeight + 1, 8, 20},
        {"mask line below width", kWidth, kHeight, 4, 20},
        {"picture line below 4 x width", kWidth, kHeight, 8, 16},
        {"picture line past the segment", kWidth, kHeight, 8, 24},
        {"zero width", 0, kHeight, 8, 20},
        {"negative height", kWidth, -2, 8, 20},
    };
    for (const MisfitCase& c : cases) {
        PluginSide plugin;
        KvIpcParams& r = plugin.record();
        // Changed only after the segments were made, so their sizes and trailers are still good
        // and the record alone is at fault.
        r.width = c.width;
        r.height = c.height;
        r.maskBytesPerLine = c.maskLine;
        r.argbBytesPerLine = c.argbLine;
        const auto maskBefore = plugin.maskCopy();
        EXPECT_EQ(runEditor(answering(0, true), &r), -1) << c.what;
        EXPECT_EQ(kvIpcReadStatus(r), KVIPC_STATUS_ERROR) << c.what;
        EXPECT_STREQ(r.message, "IPC record does not fit its segments") << c.what;
        EXPECT_FALSE(windowRan()) << c.what;
        EXPECT_EQ(plugin.maskCopy(), maskBefore) << c.what;
        EXPECT_TRUE(sawEvent("report 2005 IPC Memory Verify Failed status 255")) << c.what;
    }
}

TEST_F(ExchangeTest, TextFailureBecomesTheMessageCutTo257Characters) {
    PluginSide plugin;
    EXPECT_EQ(runEditor([](const KvPlanes&) -> KvIpcWindowOutcome { throw std::runtime_error(std::string(300, 'e')); },
                        &plugin.record()),
              -1);
    EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_ERROR);
    // The record takes 257 of the 300 characters, and the string still has to end there rather
    // than run on into what follows.
    EXPECT_EQ(std::string(plugin.record().message), std::string(257, 'e'));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&plugin.record())[259], 0);
    const auto all = events();
    // A failure that brings its own text shows no report, unlike the failures in the next test.
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& e) { return e.rfind("report", 0) == 0; }));
    // Here the release comes while the status is still 255, so the error status is stored after
    // it. With trailer damage the order is the other way round.
    EXPECT_TRUE(sawEvent("release status 255"));
}

TEST_F(ExchangeTest, OtherFailuresShowReport2007First) {
    const std::vector<std::pair<const char*, Window>> failures = {
        {"int code", [](const KvPlanes&) -> KvIpcWindowOutcome { throw 42; }},
        {"out of memory", [](const KvPlanes&) -> KvIpcWindowOutcome { throw std::bad_alloc(); }},
    };
    for (const auto& [what, window] : failures) {
        PluginSide plugin;
        EXPECT_EQ(runEditor(window, &plugin.record()), -1) << what;
        EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_ERROR) << what;
        EXPECT_STREQ(plugin.record().message, "unknown throw from GUI") << what;
        EXPECT_TRUE(sawEvent("report 2007 Unknown Exception from GUI status 255")) << what;
    }
}

TEST_F(ExchangeTest, MissingPictureSegmentIsAnUnknownFailure) {
    // Built by hand because PluginSide would create the picture segment as well. The record itself
    // is usable, so the editor can still leave its error status and message there.
    KvIpcParamSegment param(kKvIpcParamSegment, 1);
    kvIpcStartRecord(*param.getData(), kWidth, kHeight, false);
    KvIpcByteSegment mask(kKvIpcMaskSegment, kHeight * 8);
    EXPECT_EQ(runEditor(answering(0), param.getData()), -1);
    EXPECT_EQ(kvIpcReadStatus(*param.getData()), KVIPC_STATUS_ERROR);
    EXPECT_STREQ(param.getData()->message, "unknown throw from GUI");
    EXPECT_FALSE(windowRan());
}

TEST_F(ExchangeTest, WithoutAPlugInTheEditorEndsWithoutARecord) {
    EXPECT_EQ(runEditor(answering(0), nullptr), -1);
    EXPECT_FALSE(windowRan());
    // There is no record to take a status or a message, so the report and the exit code are all
    // that tells of the failure. The release still has to happen.
    EXPECT_TRUE(sawEvent("report 2007 IPC Parameters Not Available"));
    EXPECT_TRUE(sawEvent("release"));
}

// A second editor meeting a run in progress waits a bounded time and leaves
// the record to its owner.
TEST_F(ExchangeTest, RecordHeldByAnotherEditorIsLeftAlone) {
    PluginSide plugin;
    // The test plays the other editor by holding the record's lock itself. ASSERT stops here if
    // that fails, as the rest would prove nothing without the lock.
    ASSERT_EQ(plugin.param.tryLock(), 0);
    // The editor has to sit out the whole bound, so 200 ms replaces the usual five seconds.
    EXPECT_EQ(runEditor(answering(0), &plugin.record(), std::chrono::milliseconds(200)), -1);
    EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_RUNNING);
    EXPECT_FALSE(windowRan());
    EXPECT_TRUE(sawEvent("report 2007 IPC Parameters Not Available status 255"));
    // The live run's files stay for its own editor.
    for (const char* name : {kKvIpcParamSegment, kKvIpcMaskSegment, kKvIpcArgbSegment}) {
        EXPECT_TRUE(std::filesystem::exists(segmentFile(name))) << name;
        // Every segment has a second file, its name with "Info" added, and both must survive.
        EXPECT_TRUE(std::filesystem::exists(segmentFile(std::string(name) + "Info"))) << name;
    }
}

// A peer cuts a segment file short while the window is up: the editor ends
// through its error path instead of a bus error, and says why when the
// record's own file is still whole.
TEST_F(ExchangeTest, SegmentCutShortDuringTheWindowEndsWithAnError) {
    struct Case {
        std::string file;
        bool recordWhole;
    };
    const Case cases[] = {
        {kKvIpcArgbSegment, true},
        {kKvIpcMaskSegment, true},
        {std::string(kKvIpcArgbSegment) + "Info", true},
        {kKvIpcParamSegment, false},
    };
    for (const Case& c : cases) {
        PluginSide plugin;
        const std::string path = segmentFile(c.file);
        const int code = runEditor(
            [path](const KvPlanes&) {
                // If the file cannot be cut, abort ends the child by a signal and waitForChild
                // returns kChildCrashed, which the check for -1 below rejects.
                if (truncate(path.c_str(), 0) != 0) std::abort();
                // Answers cancel, yet an error is expected: the cut file outweighs the window's
                // result.
                return KvIpcWindowOutcome{1, false};
            },
            nullptr);
        EXPECT_EQ(code, -1) << c.file;
        EXPECT_TRUE(sawEvent("report 2005 IPC Memory Verify Failed after processing")) << c.file;
        // When the record's own file was cut, its mapped page has no file behind it any more, and
        // reading the status here would end the test itself with a bus error.
        if (c.recordWhole) {
            EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_ERROR) << c.file;
            EXPECT_STREQ(plugin.record().message, "IPC segment file cut short by another process") << c.file;
        }
    }
}

TEST_F(ExchangeTest, PictureLockThatNeverFreesEndsThroughTheErrorPath) {
    PluginSide plugin;
    // Only the picture is locked. The editor can still take the record, so unlike the run that
    // finds the record held, it stores an error status and message once the wait is over.
    ASSERT_EQ(plugin.argb->tryLock(), 0);
    EXPECT_EQ(runEditor(answering(0), &plugin.record(), std::chrono::milliseconds(200)), -1);
    EXPECT_EQ(kvIpcReadStatus(plugin.record()), KVIPC_STATUS_ERROR);
    EXPECT_STREQ(plugin.record().message, "unknown throw from GUI");
    EXPECT_FALSE(windowRan());
}
}  // namespace
