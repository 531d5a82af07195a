// Several processes writing the settings file at once lose none of each
// other's values.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "plugins/common/registry/registry.h"
#include "tests/plugins/support/scratch_folder.h"

namespace {

// Three child processes each store forty numbers under names of their own while the others do the
// same. The parent waits for them, then reads the file with a fresh registry and expects all 120
// values.
constexpr const char* kKey = "Software\\MorvaneLabs\\morvanevarnel4";
constexpr int kWriters = 3;
constexpr int kValuesEach = 40;

void writeValues(int writer) {
    for (int i = 0; i < kValuesEach; ++i) {
        // A registry per value makes each write start from the current file, so the processes
        // interleave often.
        CRegistry registry(CREG_CREATE);
        // Code 2 reaches the parent as a failed child.
        if (!registry.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE)) _exit(2);
        registry.Entry(("W" + std::to_string(writer) + "_" + std::to_string(i)).c_str()).SetDWORD(uint32_t(i));
    }
}

TEST(ConcurrentWriters, EveryValueOfEveryProcessArrives) {
    // Made before the forks so that the children share one folder.
    ScratchFolder scratch;
    pid_t children[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            writeValues(w);
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CRegistry reader(0);
    ASSERT_TRUE(reader.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE));
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValuesEach; ++i) {
            CRegEntry& entry = reader.Entry(("W" + std::to_string(w) + "_" + std::to_string(i)).c_str());
            // Needed besides the number, since a missing entry also converts to 0.
            ASSERT_TRUE(entry.IsStored()) << w << " " << i;
            EXPECT_EQ(entry.ToDWORD(), uint32_t(i));
        }
    // The lock file must be gone once the writers have finished.
    EXPECT_NE(access((scratch.settingsFile() + ".lock").c_str(), F_OK), 0);
}

}  // namespace
