#include "child_process.h"
#include "ipc_test_folder.h"

#include "ipc/ckvipc.h"
#include "ipc/kv_ipc_codes.h"

#include <atomic>
#include <thread>

namespace {
using LockTest = IpcTestFolder;
constexpr const char* kName = "lock_test";

// The child's segment object is never destroyed, so the files stay for the
// next child (a destroyed object removes them, as the editor's does).
CKVIPC<unsigned char>& openInChild() { return *new CKVIPC<unsigned char>(kName, 0); }

TEST_F(LockTest, OtherProcessGetsOneWhileTheLockIsHeld) {
    CKVIPC<unsigned char> creator(kName, 16);
    ASSERT_EQ(creator.tryLock(), 0);
    ASSERT_EQ(creator.tryLock(), 0);

    EXPECT_EQ(runInChild([] { return openInChild().tryLock(); }), 1);
    EXPECT_EQ(creator.header()->recursionCount, 2u) << "a refused try changes nothing";
    EXPECT_EQ(creator.header()->ownerThread, kvIpcCurrentThreadId());

    creator.unlock();
    EXPECT_EQ(runInChild([] { return openInChild().tryLock(); }), 1) << "one level still held";
    creator.unlock();
    EXPECT_EQ(runInChild([] {
                  CKVIPC<unsigned char>& opener = openInChild();
                  return opener.tryLock() + opener.tryLock();  // taken, then re-entered
              }),
              0);
    // The child ended holding two levels: nothing recovers a dead holder's lock.
    EXPECT_EQ(creator.tryLock(), 1);
    EXPECT_EQ(creator.header()->recursionCount, 2u);
    EXPECT_NE(creator.header()->ownerThread, kvIpcCurrentThreadId());
    EXPECT_NE(creator.header()->ownerThread, kKvIpcNoOwner);
}

TEST_F(LockTest, ReleasingAFreeLockLeavesItFree) {
    KvIpcInfoHeader header{};
    kvIpcInitInfoHeader(header, 1);
    ASSERT_EQ(kvIpcTryLockHeader(header), 0);
    kvIpcUnlockHeader(header);
    kvIpcUnlockHeader(header);
    EXPECT_EQ(header.recursionCount, 0u);
    EXPECT_EQ(header.lockWord, 0u);
    EXPECT_EQ(kvIpcTryLockHeader(header), 0);
}

TEST_F(LockTest, RecursionOverflowThrowsAndKeepsTheCount) {
    KvIpcInfoHeader header{};
    kvIpcInitInfoHeader(header, 1);
    ASSERT_EQ(kvIpcTryLockHeader(header), 0);
    header.recursionCount = 0xFFFFFFFFu;
    EXPECT_ANY_THROW(kvIpcTryLockHeader(header));
    EXPECT_EQ(header.recursionCount, 0xFFFFFFFFu);
}

// Two processes add to one plain counter under the lock: every increment
// survives only if the lock really excludes across processes.
TEST_F(LockTest, LockExcludesAcrossProcesses) {
    constexpr int kRounds = 2000;
    CKVIPC<unsigned char> segment(kName, sizeof(std::uint32_t));
    auto counter = [&segment] { return reinterpret_cast<volatile std::uint32_t*>(segment.getData()); };
    auto addUnderLock = [](CKVIPC<unsigned char>& s) {
        auto* value = reinterpret_cast<volatile std::uint32_t*>(s.getData());
        for (int i = 0; i < kRounds; ++i) {
            while (s.tryLock() != 0) std::this_thread::yield();
            const std::uint32_t read = *value;
            std::this_thread::yield();
            *value = read + 1;
            s.unlock();
        }
    };
    const pid_t pid = fork();
    if (pid == 0) {
        addUnderLock(openInChild());
        _exit(0);
    }
    addUnderLock(segment);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(*counter(), 2u * kRounds);
}
}  // namespace
