/*
 * Checks where the shared segment files are placed, which permissions they get and what is cleaned
 * up around them. Each test works in the fixture's own temporary folder and steers the code
 * through environment variables, which are read again at every call, so a test sets them first and
 * calls afterwards. The expected paths are spelled out by the fixture and not taken from the code
 * being tested. Creating the segment folder also checks and cleans the root, so several tests
 * prepare a bad or littered root and then make that one call.
 */
#include "ipc_test_folder.h"

#include "ipc/kv_ipc_segment_dir.h"

#include <boost/interprocess/exceptions.hpp>

#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using FolderTest = IpcTestFolder;

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Uses lstat so that a link would report itself and not its target. The mask keeps the set-id and
// sticky bits too, so a folder with one of them does not pass for plain 0700. If lstat fails, the
// zeroed struct gives 0 after the recorded failure.
mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

struct RootCase {
    const char* tmp;
    const char* tmpdir;
    const char* expectedFolder;
};

TEST_F(FolderTest, RootFollowsTmpThenTmpdirThenSlashTmp) {
    // An empty value counts like a missing one: with TMP set to "" and TMPDIR to /b/tmpdir the
    // root lies under /b/tmpdir. These folders need not exist, because only the path is computed.
    const RootCase cases[] = {
        {"/a/tmp", "/b/tmpdir", "/a/tmp"},
        {"", "/b/tmpdir", "/b/tmpdir"},
        {nullptr, "/b/tmpdir", "/b/tmpdir"},
        {nullptr, nullptr, "/tmp"},
        {"", "", "/tmp"},
    };
    for (const RootCase& c : cases) {
        // A null pointer removes the variable while "" stores an empty one. Both variables are
        // handled in every round, since the fixture and the round before leave values behind.
        c.tmp ? setenv("TMP", c.tmp, 1) : unsetenv("TMP");
        c.tmpdir ? setenv("TMPDIR", c.tmpdir, 1) : unsetenv("TMPDIR");
        std::string root;
        getSegmentRootDir(root);
        EXPECT_EQ(root, std::string(c.expectedFolder) + "/boost_interprocess_" + kUser) << c.expectedFolder;
    }
}

TEST_F(FolderTest, UserNameFallsBackFromUsernameToUserToLogin) {
    std::string root;
    setenv("USER", "plainuser", 1);
    unsetenv("USERNAME");
    getSegmentRootDir(root);
    EXPECT_EQ(root, tmp_ + "/boost_interprocess_plainuser");

    unsetenv("USER");
    // The login name depends on the account that runs the test, so it cannot be compared directly.
    // The two checks together demand the usual prefix with something after it.
    getSegmentRootDir(root);
    EXPECT_NE(root, tmp_ + "/boost_interprocess_") << "the account's login name is used";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(root.rfind(tmp_ + "/boost_interprocess_", 0), 0u);
}

TEST_F(FolderTest, UserNameThatLeavesTheFolderIsRefused) {
    // "x..y" has no separator and is still refused: two dots inside a name are enough.
    for (const char* name : {"../../etc", "a/b", "..", "x..y"}) {
        setenv("USERNAME", name, 1);
        std::string root;
        EXPECT_THROW(getSegmentRootDir(root), boost::interprocess::interprocess_exception) << name;
        EXPECT_THROW(createSegmentDir(), boost::interprocess::interprocess_exception) << name;
        // Removal reports a bad user name as false, where the two calls above throw.
        EXPECT_FALSE(removeSegmentFile("anything")) << name;
    }
}

TEST_F(FolderTest, FoldersAreCreatedPrivate) {
    EXPECT_EQ(createSegmentDir(), segmentFolder());
    EXPECT_EQ(permissionsOf(root()), 0700u);
    EXPECT_EQ(permissionsOf(segmentFolder()), 0700u);
}

TEST_F(FolderTest, LooseExistingRootIsTightened) {
    fs::create_directory(root());
    // chmod is not subject to the umask, so the root really is 0777 before the call.
    chmod(root().c_str(), 0777);
    createSegmentDir();
    EXPECT_EQ(permissionsOf(root()), 0700u);
}

TEST_F(FolderTest, RootThatIsALinkIsRefused) {
    // The link leads to a real folder, so a check that followed links would find nothing wrong
    // with it.
    const fs::path elsewhere = fs::path(tmp_) / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, root());
    EXPECT_THROW(createSegmentDir(), boost::interprocess::interprocess_exception);
    // The refusal has to come before the segment folder is made, or it would appear behind the
    // link.
    EXPECT_FALSE(fs::exists(elsewhere / "Morvane_IPC"));
}

TEST_F(FolderTest, SegmentFolderThatIsALinkIsRefused) {
    const fs::path elsewhere = fs::path(tmp_) / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory(root());
    // The root is a real folder here, so the refusal must come from the check of the second level.
    fs::create_directory_symlink(elsewhere, segmentFolder());
    EXPECT_THROW(createSegmentDir(), boost::interprocess::interprocess_exception);
}

TEST_F(FolderTest, CleaningEmptiesTheRootAndNothingOutsideIt) {
    const fs::path outside = fs::path(tmp_) / "outside";
    fs::create_directories(outside / "deep");
    writeFile(outside / "keep.txt", "outside");
    writeFile(outside / "deep" / "keep.txt", "outside");

    fs::create_directories(fs::path(root()) / "old" / "nested" / "more");
    writeFile(fs::path(root()) / "old" / "nested" / "more" / "f.bin", "x");
    writeFile(fs::path(root()) / "stale_file", "x");
    writeFile(fs::path(root()) / ".hidden", "x");
    // Links are placed at the top and deep inside a tree. Removal must delete the link itself;
    // following either one would empty the outside folder.
    fs::create_directory_symlink(outside, fs::path(root()) / "link_to_outside");
    fs::create_directory_symlink(outside, fs::path(root()) / "old" / "nested" / "inner_link");
    fs::create_directories(segmentFolder());
    writeFile(fs::path(segmentFolder()) / "live_segment", "live");

    createSegmentDir();

    // The iteration order is unspecified, hence the sort. '.' sorts before 'M', which fixes the
    // order of the expected list.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The stale file, the old tree and the link are gone, while the dot-named file and the segment
    // folder with its content stay.
    EXPECT_EQ(left, (std::vector<std::string>{".hidden", "Morvane_IPC"}));
    EXPECT_TRUE(fs::exists(fs::path(segmentFolder()) / "live_segment"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep.txt"));
}

TEST_F(FolderTest, OpenExistingNeedsTheFileAndCreateNewRefusesOne) {
    using boost::interprocess::interprocess_exception;
    EXPECT_THROW(openSegmentFile("absent", KvIpcOpenMode::openExisting), interprocess_exception);
    { auto created = openSegmentFile("made", KvIpcOpenMode::createNew); }
    EXPECT_EQ(permissionsOf(segmentFile("made")), 0600u);
    EXPECT_THROW(openSegmentFile("made", KvIpcOpenMode::createNew), interprocess_exception);
    EXPECT_NO_THROW(openSegmentFile("made", KvIpcOpenMode::openExisting));
}

TEST_F(FolderTest, RemovingAMissingFileIsFalseWithoutMakingFolders) {
    // Nothing has made the root yet in this test, so its absence afterwards shows that removal
    // only looks and creates nothing.
    EXPECT_FALSE(removeSegmentFile("never_made"));
    EXPECT_FALSE(fs::exists(root()));
    { auto created = openSegmentFile("made", KvIpcOpenMode::createNew); }
    EXPECT_TRUE(removeSegmentFile("made"));
    EXPECT_FALSE(fs::exists(segmentFile("made")));
}
}  // namespace
