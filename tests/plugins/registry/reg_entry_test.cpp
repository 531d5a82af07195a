// The registry value cache over the settings file: names, conversions,
// string lists, writes and what they leave in the file.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/common/registry/registry.h"
#include "tests/plugins/support/scratch_folder.h"

namespace {

// The tests use CRegistry as a cache of entries over a section of the settings file: opening a key
// picks the section, Entry() finds or makes the cached value, and setters write through to the
// file when the key was opened for writing. What reached the file is checked by reading its text
// or by opening a second registry, which shares no cache with the first. Constructor flags decide
// whether a missing key is created, whether the key stays open between operations and whether
// reads come from the cache.
constexpr const char* kKey = "Software\\MorvaneLabs\\morvanevarnel4";

class RegistryTest : public ::testing::Test {
protected:
    // A registry on the editor's key; created unless asked not to.
    bool open(CRegistry& registry, const char* path = kKey, HKEY root = HKEY_CURRENT_USER) {
        // Whether a missing key is created depends on the flags the registry was built with, not
        // on this call.
        return registry.OpenKey(path, root, KEY_QUERY_VALUE | KEY_SET_VALUE);
    }
    ScratchFolder scratch;
};

TEST_F(RegistryTest, NamesDifferingOnlyInCaseAddressOneEntry) {
    CRegistry registry(CREG_CREATE);
    ASSERT_TRUE(open(registry));
    CRegEntry& upper = registry.Entry("USE_LAYER_MASK");
    // The addresses are compared, so both spellings must yield the same object and not just equal
    // values.
    EXPECT_EQ(&upper, &registry.Entry("use_layer_mask"));
    // Asking for an unknown name makes an entry without storing it; it reads as empty text, false
    // and type REG_NONE.
    EXPECT_FALSE(upper.IsStored());
    EXPECT_EQ(upper.Type(), REG_NONE);
    EXPECT_STREQ(upper.ToText(), "");
    EXPECT_FALSE(upper.ToBool());
}

TEST_F(RegistryTest, ConversionsFollowTheValueType) {
    CRegistry registry(CREG_CREATE);
    ASSERT_TRUE(open(registry));
    struct TextCase {
        const char* text;
        bool asBool;
        uint32_t asNumber;
    };
    // Numbers follow C prefixes: "0x1F" is 31, "010" is octal 8 and "12abc" stops at 12. "-3"
    // wraps to 0xFFFFFFFD and a number too large is held at 0xFFFFFFFF. ToBool is not the same as
    // a nonzero ToDWORD: "0x1F" counts as false, as a decimal reading stops at the x with 0.
    const TextCase cases[] = {{"0", false, 0},       {"", false, 0},
                              {"letters", false, 0}, {"2", true, 2},
                              {"0x1F", false, 31},   {"010", true, 8},
                              {"12abc", true, 12},   {"-3", true, 0xFFFFFFFDu},
                              {"1", true, 1},        {"99999999999", true, 0xFFFFFFFFu}};
    for (const TextCase& c : cases) {
        // The same entry is reused, so each round also shows that a new text replaces the
        // conversions of the last one.
        CRegEntry& entry = registry.Entry("VALUE");
        entry.SetString(c.text);
        EXPECT_EQ(entry.ToBool(), c.asBool) << c.text;
        EXPECT_EQ(entry.ToDWORD(), c.asNumber) << c.text;
        EXPECT_STREQ(entry.ToText(), c.text);
    }
    CRegEntry& number = registry.Entry("NUMBER");
    number.SetDWORD(31);
    EXPECT_STREQ(number.ToText(), "31");
    number.SetDWORD(7);
    EXPECT_TRUE(number.ToBool());
    number.SetDWORD(0);
    EXPECT_FALSE(number.ToBool());
    CRegEntry& flag = registry.Entry("FLAG");
    flag.SetBool(true);
    // SetBool stores text, not a DWORD, so other readers find a plain "1".
    EXPECT_EQ(flag.Type(), REG_SZ);
    EXPECT_STREQ(flag.ToText(), "1");
    // The bytes have no closing NUL, yet ToText must return a terminated string. ByteCount stays
    // 3, so a terminator is not counted.
    const unsigned char raw[] = {'4', '2', 'x'};
    CRegEntry& bytes = registry.Entry("BYTES");
    bytes.SetBytes(raw, sizeof raw);
    EXPECT_STREQ(bytes.ToText(), "42x");
    EXPECT_EQ(bytes.ToDWORD(), 42u);
    EXPECT_TRUE(bytes.ToBool());
    EXPECT_EQ(bytes.ByteCount(), 3u);
}

TEST_F(RegistryTest, WritesReachTheFileAndAFreshRegistryReadsThem) {
    {
        CRegistry registry(CREG_CREATE);
        ASSERT_TRUE(open(registry));
        registry.Entry("AUTO_PLUGIN_EXISTS").SetBool(true);
        registry.Entry("AUTO_PLUGIN_LISTENING_ID").SetString("d1445b02-3c40-11d4-97dc-24b0d0202940");
        registry.Entry("COUNT").SetDWORD(31);
    }
    const std::string text = readWholeFile(scratch.settingsFile());
    // The application's own key has no group name and lands in [General], where QSettings looks
    // for ungrouped keys.
    EXPECT_NE(text.find("[General]\n"), std::string::npos);
    EXPECT_NE(text.find("AUTO_PLUGIN_EXISTS=1\n"), std::string::npos);
    EXPECT_NE(text.find("AUTO_PLUGIN_LISTENING_ID=d1445b02-3c40-11d4-97dc-24b0d0202940\n"), std::string::npos);
    CRegistry reader(0);
    ASSERT_TRUE(open(reader));
    // Names are matched without regard to case after loading from the file too.
    EXPECT_TRUE(reader.Entry("auto_plugin_exists").IsStored());
    EXPECT_TRUE(reader.Entry("AUTO_PLUGIN_EXISTS").ToBool());
    EXPECT_EQ(reader.Entry("COUNT").ToDWORD(), 31u);
}

TEST_F(RegistryTest, OpeningAMissingKeyFailsUnlessAskedToCreateIt) {
    CRegistry reader(0);
    // The failed open must not create the key as a side effect, which the next line checks.
    EXPECT_FALSE(open(reader));
    EXPECT_FALSE(CRegistry::KeyPresent(kKey, HKEY_CURRENT_USER));
    CRegistry writer(CREG_CREATE);
    // Opening with CREG_CREATE is enough to make the key exist; no value has to be written.
    EXPECT_TRUE(open(writer));
    EXPECT_TRUE(CRegistry::KeyPresent(kKey, HKEY_CURRENT_USER));
    EXPECT_FALSE(CRegistry::KeyPresent("Hardware\\Somewhere", HKEY_CURRENT_USER));
}

TEST_F(RegistryTest, LinesOfOtherProgramsSurviveEveryWrite) {
    // The sample holds what a rewrite could easily damage: typed Qt values, a blank line, a second
    // section and a quoted value.
    const std::string editorLines =
        "[General]\n"
        "BG_COLOR=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\x64\\x64)\n"
        "brushSize=10\n"
        "geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3)\n"
        "\n"
        "[Editor]\n"
        "recent=\"a,b\"\n";
    writeWholeFile(scratch.settingsFile(), editorLines);
    {
        CRegistry registry(CREG_CREATE);
        ASSERT_TRUE(open(registry));
        EXPECT_FALSE(registry.Entry("BG_COLOR").IsStored());  // a typed Qt value is not ours to read
        EXPECT_EQ(registry.Entry("brushSize").ToDWORD(), 10u);
        // Adding an entry and deleting it again changes the file twice, and afterwards its text
        // must equal the original byte for byte.
        registry.Entry("AUTO_PLUGIN_EXISTS").SetString("1");
        EXPECT_TRUE(registry.Entry("AUTO_PLUGIN_EXISTS").DeleteValue());
    }
    EXPECT_EQ(readWholeFile(scratch.settingsFile()), editorLines);
}

TEST_F(RegistryTest, StringListsJoinWithNulsAndCutWithinTheBuffer) {
    CRegistry registry(CREG_CREATE);
    ASSERT_TRUE(open(registry));
    CRegEntry& list = registry.Entry("LIST");
    // The five bytes are a, NUL, b, NUL and a last NUL that closes the list.
    list.SetStringList("a\0b\0\0", 5);
    char buffer[16];
    // Filling the buffer with x makes a missing NUL visible, which zeroed memory would hide.
    std::memset(buffer, 'x', sizeof buffer);
    list.GetStringList(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, 5), std::string("a\0b\0\0", 5));
    // The length includes the NULs: two for each one-letter string and one for the list.
    EXPECT_EQ(list.StringListLength(), 5u);
    EXPECT_EQ(list.StringCount(), 2u);
    // Index 2 equals the current count, so this appends. The list goes from a, b to a, b, third,
    // then first, b, third, and ends as first, third.
    list.SetStringAt(2, "third");
    list.SetStringAt(0, "first");
    list.DeleteStringAt(1);
    EXPECT_EQ(list.GetStringAt(0), "first");
    EXPECT_EQ(list.GetStringAt(1), "third");
    char small[4];
    list.GetStringList(small, sizeof small);
    // Four bytes leave room for three characters and the NUL, so the list is cut within its first
    // string.
    EXPECT_EQ(std::string(small, 4), std::string("fir\0", 4));
    CRegEntry& empty = registry.Entry("EMPTY");
    empty.SetStringList("\0\0", 2);
    // A list with no strings has length 0, but GetStringList still writes a NUL over what the
    // buffer held before.
    EXPECT_EQ(empty.StringListLength(), 0u);
    empty.GetStringList(buffer, sizeof buffer);
    EXPECT_EQ(buffer[0], '\0');
    CRegistry reader(0);
    ASSERT_TRUE(open(reader));
    // The changes made by index must have reached the file with the list type kept, since this
    // registry loads it afresh.
    EXPECT_TRUE(reader.Entry("LIST").IsMultiString());
    EXPECT_EQ(reader.Entry("LIST").GetStringAt(1), "third");
    EXPECT_EQ(reader.Entry("LIST").StringCount(), 2u);
}

TEST_F(RegistryTest, AutoOpenDeletesAndLeavesTheKeyClosed) {
    CRegistry registry(CREG_CREATE | CREG_AUTOOPEN);
    ASSERT_TRUE(open(registry));
    // With CREG_AUTOOPEN a successful open checks the key and closes it again; setting and
    // deleting open it for the moment they need it.
    EXPECT_FALSE(registry.IsOpen());
    registry.Entry("GONE").SetString("soon");
    EXPECT_FALSE(registry.IsOpen());
    EXPECT_TRUE(registry.Entry("GONE").DeleteValue());
    EXPECT_FALSE(registry.IsOpen());
    // The entry object outlives the deletion and simply reports that nothing is stored.
    EXPECT_FALSE(registry.Entry("GONE").IsStored());
    EXPECT_EQ(readWholeFile(scratch.settingsFile()).find("GONE"), std::string::npos);
}

TEST_F(RegistryTest, ReopeningKeepsEntriesOnlyForTheSamePath) {
    CRegistry registry(CREG_CREATE);
    ASSERT_TRUE(open(registry));
    CRegEntry* cached = &registry.Entry("CACHED");
    cached->SetString("x");
    // The path differs just in case, so it names the same key, and pointers to its entries remain
    // valid.
    ASSERT_TRUE(open(registry, "software\\morvanelabs\\MORVANEVARNEL4"));
    EXPECT_EQ(registry.Count(), 1u);
    EXPECT_EQ(&registry.Entry("CACHED"), cached);
    // Another path empties the cache, so an entry pointer taken earlier must not be used from here
    // on.
    ASSERT_TRUE(open(registry, "Software\\MorvaneLabs\\other"));
    EXPECT_EQ(registry.Count(), 0u);
}

TEST_F(RegistryTest, WithoutCacheEveryReadSeesTheFileAsItIsNow) {
    CRegistry registry(CREG_CREATE | CREG_NOCACHE);
    ASSERT_TRUE(open(registry));
    CRegEntry& entry = registry.Entry("USE_LAYER_MASK");
    // This first read finds nothing. With a cache the answer would be kept, and the write below
    // would go unseen.
    EXPECT_FALSE(entry.IsStored());
    {
        // A second registry stands for another writer; it needs no create flag because the first
        // has already made the key.
        CRegistry other(0);
        ASSERT_TRUE(open(other));
        other.Entry("USE_LAYER_MASK").SetString("7");
    }
    EXPECT_EQ(entry.ToDWORD(), 7u);
}

TEST_F(RegistryTest, OverlongValuesAreCutOrSkippedAndCopiesStayInTheirBuffer) {
    const std::string longText(5000, 'v');
    CRegistry registry(CREG_CREATE);
    ASSERT_TRUE(open(registry));
    CRegEntry& entry = registry.Entry("LONG");
    entry.SetString(longText.c_str());
    // The setter cuts a long text to leave one place for the NUL.
    EXPECT_EQ(std::strlen(entry.ToText()), size_t(_MAX_REG_VALUE - 1));
    // A value too long for the loading buffer is not loaded at all.
    writeWholeFile(scratch.settingsFile(), "[General]\nLONG=" + longText + "\nSHORT=abcdef\n");
    // A fresh registry is needed, as the first still holds the shortened text in its cache.
    CRegistry reader(0);
    ASSERT_TRUE(open(reader));
    // Loading differs from setting here: the entry counts as missing instead of holding a
    // shortened value. SHORT, on the line after it, is still read.
    EXPECT_FALSE(reader.Entry("LONG").IsStored());
    EXPECT_STREQ(reader.Entry("LONG").ToText(), "");
    char buffer[4];
    std::memset(buffer, 'x', sizeof buffer);
    reader.Entry("SHORT").CopyText(buffer, sizeof buffer);
    // A buffer of 4 takes "abc" and the NUL out of "abcdef".
    EXPECT_EQ(std::string(buffer, 4), std::string("abc\0", 4));
}

TEST_F(RegistryTest, SubKeysAndKeyTreesMapToGroups) {
    CRegistry registry(CREG_CREATE);
    // The part of the path below the application's key becomes the name of a section.
    ASSERT_TRUE(open(registry, "Software\\MorvaneLabs\\morvanevarnel4\\Panels"));
    registry.Entry("width").SetDWORD(300);
    EXPECT_NE(readWholeFile(scratch.settingsFile()).find("[Panels]\nwidth=300\n"), std::string::npos);
    CRegistry parent(0);
    ASSERT_TRUE(open(parent));
    // Section names are compared without regard to case, like value names.
    EXPECT_TRUE(parent.SubKeyPresent("panels"));
    EXPECT_FALSE(parent.SubKeyPresent("Other"));
    // Removes the [Panels] section alone; the application's key above it must still exist.
    EXPECT_TRUE(registry.DeleteKeyTree());
    EXPECT_FALSE(CRegistry::KeyPresent("Software\\MorvaneLabs\\morvanevarnel4\\Panels", HKEY_CURRENT_USER));
    EXPECT_TRUE(CRegistry::KeyPresent(kKey, HKEY_CURRENT_USER));
}

TEST_F(RegistryTest, AppPathsLiveInAFileBesideThePlugins) {
    // The folder is a setting of the whole process, so it is put back at the end; otherwise later
    // tests would look in this scratch folder.
    kvos::setMachineSettingsFolder(scratch.path());
    constexpr const char* kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kvvarnel4_x64";
    EXPECT_FALSE(CRegistry::KeyPresent(kAppPaths, HKEY_LOCAL_MACHINE));
    // The last part of the key path names the section, and the space in the value needs no quotes.
    writeWholeFile(scratch.file("app-paths.conf"), "[kvvarnel4_x64]\nPath=/opt/morvane varnel\n");
    CRegistry registry(0);
    ASSERT_TRUE(registry.OpenKey(kAppPaths, HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE));
    EXPECT_STREQ(registry.Entry("Path").ToText(), "/opt/morvane varnel");
    // Opened for reading only: a write stays in the cache.
    registry.Entry("Path").SetString("/elsewhere");
    // The old path is still in the file although the entry was set to another one.
    EXPECT_NE(readWholeFile(scratch.file("app-paths.conf")).find("/opt/morvane varnel"), std::string::npos);
    kvos::setMachineSettingsFolder("");
}

}  // namespace
