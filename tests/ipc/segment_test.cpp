/*
 * Checks the life of a named shared segment: creating, opening, locking, logging failures and
 * removing its files. A segment consists of a data file, holding the elements and a 16-byte
 * trailer, and a second file with "Info" added to its name, holding the count and the lock. A
 * constructor with a count creates both files, and one with 0 opens them and takes the count from
 * the header, so the creator must come first. The destructor tests depend on the order in which
 * objects end and on who has held the lock. A derived fixture collects the log lines for the
 * failure tests.
 */
#include "ipc_test_folder.h"

#include "ipc/ckvipc.h"
#include "ipc/kv_ipc_codes.h"
#include "ipc/kv_ipc_log.h"
#include "ipc/kv_ipc_params.h"

#include "child_process.h"

#include <boost/interprocess/exceptions.hpp>

#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {
using SegmentTest = IpcTestFolder;

constexpr const char* kName = "seg_test";

TEST_F(SegmentTest, CreatedDataFileHoldsElementsThenTrailerOfEights) {
    CKVIPC<unsigned char> segment(kName, 37);
    const auto bytes = fileBytes(segmentFile(kName));
    ASSERT_EQ(bytes.size(), 37u + 16u);
    // Elements start as zeros and the trailer as eights, so the border at byte 37 is visible in
    // the file itself.
    for (std::size_t i = 0; i < 37; ++i) EXPECT_EQ(bytes[i], 0) << i;
    for (std::size_t i = 37; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 8) << i;
    EXPECT_EQ(segment.trailer(), segment.getData() + 37);
}

TEST_F(SegmentTest, FreshHeaderHoldsCountAndFreeLock) {
    CKVIPC<unsigned char> segment(kName, 1000);
    const auto bytes = fileBytes(segmentFile(std::string(kName) + "Info"));
    ASSERT_EQ(bytes.size(), 24u);
    // The fields are copied out at fixed offsets and not read through the header type, so a change
    // of that type's layout is noticed. The sizes add up to 8 + 4 * 4 = 24.
    std::uint64_t count;
    std::uint32_t lock, recursion, owner, reserved;
    std::memcpy(&count, &bytes[0], 8);
    std::memcpy(&lock, &bytes[8], 4);
    std::memcpy(&recursion, &bytes[12], 4);
    std::memcpy(&owner, &bytes[16], 4);
    std::memcpy(&reserved, &bytes[20], 4);
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(lock, 0u);
    EXPECT_EQ(recursion, 0u);
    // All bits set means that no thread owns the lock.
    EXPECT_EQ(owner, 0xFFFFFFFFu);
    EXPECT_EQ(reserved, 0u);
}

TEST_F(SegmentTest, ParameterFileIsOneRecordPlusTrailer) {
    CKVIPC<KvIpcParams> segment(kKvIpcParamSegment, 1);
    EXPECT_EQ(fileBytes(segmentFile(kKvIpcParamSegment)).size(), 328u);
}

TEST_F(SegmentTest, OpenSeesTheCreatorsBytesAndCount) {
    CKVIPC<unsigned char> creator(kName, 64);
    creator.getData()[5] = 42;
    // A count of 0 opens the existing files, and the 64 below comes from the header.
    CKVIPC<unsigned char> opener(kName, 0);
    EXPECT_EQ(opener.elementCount(), 64u);
    EXPECT_EQ(opener.getData()[5], 42);
    opener.getData()[6] = 7;
    EXPECT_EQ(creator.getData()[6], 7);
    const unsigned char* before = opener.getData();
    // Opening again must leave the mapping where it is, because callers hold pointers into it.
    opener.OpenSharedMem();
    EXPECT_EQ(opener.getData(), before);
}

std::vector<std::string> gLogLines;
// The writer is a plain function that cannot carry state, so the lines go to a global list that
// the fixture clears for each test.
void recordLogLine(const char* text, const char* value) { gLogLines.push_back(std::string(text) + " | " + value); }

// Adds log capture to the folder fixture. The base SetUp runs first and the base TearDown last, so
// the writer is installed only while the test's folder exists.
class SegmentLogTest : public SegmentTest {
protected:
    void SetUp() override {
        SegmentTest::SetUp();
        gLogLines.clear();
        kvIpcSetLogWriter(recordLogLine);
    }
    void TearDown() override {
        // A null writer takes the test's function out again, so later tests do not add to the
        // list.
        kvIpcSetLogWriter(nullptr);
        SegmentTest::TearDown();
    }

    template <class F>
    int thrownCode(F&& construct) {
        try {
            construct();
        } catch (int code) {
            return code;
        }
        return 0;
    }
};

TEST_F(SegmentLogTest, FailedOpenIsLoggedAndThrowsNotReady) {
    EXPECT_EQ(thrownCode([] { CKVIPC<unsigned char>("missing", 0); }), CKVIPC_SHM_OPEN_NOT_READY);
    ASSERT_EQ(gLogLines.size(), 1u);
    // Only the start of the line is compared; what follows the bar is left open.
    EXPECT_EQ(gLogLines[0].rfind("KA-OpenSharedMem(), exception CKVIPC_SHM_OPEN_NOT_READY | ", 0), 0u) << gLogLines[0];
}

TEST_F(SegmentLogTest, FilesThatCannotBeCreatedThrowNewAllocFailure) {
    const std::string notAFolder = tmp_ + "/plain_file";
    std::ofstream(notAFolder) << "x";
    // TMP now names a plain file, so no folder can be made below it. The teardown still removes
    // the right folder, because tmp_ is unchanged.
    setenv("TMP", notAFolder.c_str(), 1);
    EXPECT_EQ(thrownCode([] { CKVIPC<unsigned char>(kName, 8); }), CKVIPC_NEWALLOC_FAILURE);
    ASSERT_EQ(gLogLines.size(), 1u);
    EXPECT_EQ(gLogLines[0].rfind("KA-createSharedMem(), CKVIPC_NEWALLOC_FAILURE | ", 0), 0u) << gLogLines[0];
}

// A file-size limit stands in for a full temporary folder.
TEST_F(SegmentLogTest, NoRoomForTheFilesThrowsMemAllocFailure) {
    // Runs in a child because the hard limit is lowered too, and an ordinary process cannot raise
    // that again. The log lines are checked there as well, since the child's list is not visible
    // here.
    EXPECT_EQ(runInChild([] {
                  // Going over the limit would end the process by this signal. Ignored, it lets
                  // the write fail with an error the code can handle.
                  std::signal(SIGXFSZ, SIG_IGN);
                  // 4096 bytes are enough for the 24-byte header file but not for the 1 MiB of
                  // elements.
                  rlimit limit{4096, 4096};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  try {
                      CKVIPC<unsigned char> tooLarge(kName, 1 << 20);
                  } catch (int code) {
                      // The exit value tells the outcomes apart: 0 for the right code and log
                      // line, 1 for a wrong one, 2 when the constructor did not throw.
                      return code == CKVIPC_MEMALLOC_FAILURE && gLogLines.size() == 1 &&
                                     gLogLines[0] == "KA-createSharedMem(), exception | CKVIPC_MEMALLOC_FAILURE"
                                 ? 0
                                 : 1;
                  }
                  return 2;
              }),
              0);
}

TEST_F(SegmentTest, HeaderCountBeyondTheDataFileIsRefused) {
    CKVIPC<unsigned char> creator(kName, 64);
    // The data file has room for 64 elements and the trailer, so a count of 65 would place the
    // trailer one byte past the end.
    creator.header()->elementCount = 64 + 1;
    EXPECT_THROW(CKVIPC<unsigned char>(kName, 0), boost::interprocess::interprocess_exception);
    // With the right count the same files open, so the refusal was due to the count alone and left
    // the files in place.
    creator.header()->elementCount = 64;
    EXPECT_NO_THROW(CKVIPC<unsigned char>(kName, 0));
}

TEST_F(SegmentTest, CreatingOverLeftoversStartsFresh) {
    {
        CKVIPC<unsigned char> earlier(kName, 10);
        ASSERT_EQ(earlier.tryLock(), 0);
        // The copies are made while the object lives, because its destructor removes the
        // originals. Put back afterwards, they still carry the taken lock and the 99.
        earlier.getData()[0] = 99;
        // A crashed run leaves its files and its lock behind.
        std::filesystem::copy_file(segmentFile(kName), tmp_ + "/data");
        std::filesystem::copy_file(segmentFile(std::string(kName) + "Info"), tmp_ + "/info");
    }
    std::filesystem::copy_file(tmp_ + "/data", segmentFile(kName));
    std::filesystem::copy_file(tmp_ + "/info", segmentFile(std::string(kName) + "Info"));

    CKVIPC<unsigned char> fresh(kName, 20);
    EXPECT_EQ(fresh.getData()[0], 0);
    EXPECT_EQ(fresh.header()->elementCount, 20u);
    EXPECT_EQ(fresh.header()->lockWord, 0u);
    EXPECT_EQ(fresh.header()->recursionCount, 0u);
    EXPECT_EQ(fresh.header()->ownerThread, 0xFFFFFFFFu);
    // 20 elements and 16 trailer bytes; the leftover file was 10 + 16 = 26 bytes long.
    EXPECT_EQ(fileBytes(segmentFile(kName)).size(), 36u);
}

TEST_F(SegmentTest, DestructorRemovesBothFilesAndToleratesTheirAbsence) {
    {
        CKVIPC<unsigned char> creator(kName, 8);
        {
            // The editor's side: it holds the lock for its run.
            CKVIPC<unsigned char> opener(kName, 0);
            // Having held the lock is what makes the opener's destructor remove the files, even
            // though the creator is still alive.
            ASSERT_EQ(opener.tryLock(), 0);
        }
        EXPECT_FALSE(std::filesystem::exists(segmentFile(kName)));
        EXPECT_FALSE(std::filesystem::exists(segmentFile(std::string(kName) + "Info")));
        // The storage lives on for the creator.
        creator.getData()[7] = 3;
        // Removing a file takes away only its name; an existing mapping stays usable until it is
        // unmapped.
        EXPECT_EQ(creator.trailer()[0], 8);
    }
    // The creator's destructor found both files gone already and had to end without an error.
    EXPECT_FALSE(std::filesystem::exists(segmentFile(kName)));
}

// An editor left open from an earlier run ends after the next run's plug-in
// made fresh files under the same names: those stay for the next editor.
TEST_F(SegmentTest, EarlierRunsObjectLeavesTheNextRunsFiles) {
    // Pointers let the objects end in a chosen order: the earlier creator, then a new creator, and
    // only then the earlier editor.
    auto earlierCreator = std::make_unique<CKVIPC<unsigned char>>(kName, 8);
    auto earlierEditor = std::make_unique<CKVIPC<unsigned char>>(kName, 0);
    // With the lock taken the editor would remove its files at its end, so what keeps the new ones
    // must be that they are not the files it opened.
    ASSERT_EQ(earlierEditor->tryLock(), 0);
    earlierCreator.reset();
    CKVIPC<unsigned char> nextCreator(kName, 12);
    earlierEditor.reset();
    ASSERT_TRUE(std::filesystem::exists(segmentFile(kName)));
    ASSERT_TRUE(std::filesystem::exists(segmentFile(std::string(kName) + "Info")));
    CKVIPC<unsigned char> nextEditor(kName, 0);
    // 12 is the next run's count; the earlier files held 8.
    EXPECT_EQ(nextEditor.elementCount(), 12u);
}

// An opener that never held the lock took no part in the exchange: its end
// leaves the files to the two sides that did.
TEST_F(SegmentTest, OpenerThatNeverHeldTheLockLeavesTheFiles) {
    CKVIPC<unsigned char> creator(kName, 8);
    // The live editor's thread holds the lock.
    std::thread([&] { EXPECT_EQ(creator.tryLock(), 0); }).join();
    {
        CKVIPC<unsigned char> bystander(kName, 0);
        // The lock belongs to a thread. The same thread would re-enter it and get 0, which is why
        // another thread took it above.
        EXPECT_EQ(bystander.tryLock(), 1);
    }
    EXPECT_TRUE(std::filesystem::exists(segmentFile(kName)));
    EXPECT_TRUE(std::filesystem::exists(segmentFile(std::string(kName) + "Info")));
}

// A peer that cuts a file short is seen before the mapping is touched again.
TEST_F(SegmentTest, FileCutShortIsSeenWithoutTouchingTheMapping) {
    // The data file is 8 + 16 = 24 bytes long and the header file 24 as well. Each is cut once to
    // nothing and once by a single byte, to 23.
    const std::pair<const char*, off_t> cases[] = {{"", 0}, {"", 8 + 15}, {"Info", 0}, {"Info", 23}};
    for (const auto& [suffix, length] : cases) {
        CKVIPC<unsigned char> creator(kName, 8);
        CKVIPC<unsigned char> opener(kName, 0);
        EXPECT_TRUE(opener.mappingsWhole());
        // From here on the test reads no element: touching a mapped page that lies wholly past the
        // end of its file raises SIGBUS.
        ASSERT_EQ(truncate(segmentFile(std::string(kName) + suffix).c_str(), length), 0);
        EXPECT_FALSE(opener.mappingsWhole()) << suffix << " " << length;
        EXPECT_FALSE(creator.mappingsWhole()) << suffix << " " << length;
    }
}

TEST_F(SegmentTest, RecursiveLockCountsLevels) {
    CKVIPC<unsigned char> segment(kName, 4);
    EXPECT_EQ(segment.tryLock(), 0);
    EXPECT_EQ(segment.tryLock(), 0);
    EXPECT_EQ(segment.header()->recursionCount, 2u);
    EXPECT_EQ(segment.unlock(), 0);
    // The first unlock only lowers the level from 2 to 1. The lock word and the owner are cleared
    // with the last one.
    EXPECT_EQ(segment.header()->lockWord, 1u);
    EXPECT_EQ(segment.unlock(), 0);
    EXPECT_EQ(segment.header()->lockWord, 0u);
    EXPECT_EQ(segment.header()->ownerThread, 0xFFFFFFFFu);
    EXPECT_EQ(segment.header()->recursionCount, 0u);
}
}  // namespace
