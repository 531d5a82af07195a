// The editor writes the settings file through QSettings and the plug-ins
// through the registry cache: each reads what the other wrote, and writers
// in two processes lose nothing. Qt runs in child processes, so neither side
// reads from a cache of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <functional>

#include "plugins/common/registry/registry.h"
#include "tests/plugins/support/as_editor.h"
#include "tests/plugins/support/scratch_folder.h"

namespace {

// The tests pass values of many kinds between QSettings and CRegistry in both directions, then let
// both sides write at the same time. Editor steps run in a child process and answer with a bool or
// an exit status; the registry steps run in the test process. The two sides meet only in the
// settings file of the scratch folder, so a value that arrives must have been written there and
// parsed again.
constexpr const char* kKey = "Software\\MorvaneLabs\\morvanevarnel4";

class EditorSettingsTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
};

TEST_F(EditorSettingsTest, PluginsReadWhatTheEditorWrote) {
    ASSERT_TRUE(asEditor([](QSettings& s) {
        s.setValue("USE_LAYER_MASK", 1);
        s.setValue("CREATE_NEW_LAYER", 0);
        s.setValue("USE_CHECKERBOARD", false);
        s.setValue("brushSize", 10.0);
        s.setValue("LAST_AUTOUPD", "20100101");
        // A leading space, comma, semicolon, quotes, backslash and a two-byte UTF-8 letter each
        // need quoting or escaping in the file, so this one value tries them together.
        s.setValue("tricky", QString::fromUtf8(" a,b;c=\"d\"\\ \xc3\xbc"));
        s.setValue("list", QStringList{"x", "y z"});
        // The explicit length matters because the third byte is zero and would otherwise end the
        // array after two.
        s.setValue("geometry", QByteArray("\x01\xd9\x00\xff", 4));
        // Confirms that QSettings writes inside the scratch configuration folder; with another
        // path the two sides would not share a file.
        return s.fileName() ==
               QString::fromStdString(std::string(getenv("XDG_CONFIG_HOME")) + "/MorvaneLabs/morvanevarnel4.conf");
    }));
    CRegistry registry(0);
    ASSERT_TRUE(registry.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE));
    EXPECT_TRUE(registry.Entry("USE_LAYER_MASK").ToBool());
    // ToBool gives false for a missing entry as well, so IsStored is what proves that the 0
    // arrived.
    EXPECT_TRUE(registry.Entry("CREATE_NEW_LAYER").IsStored());
    EXPECT_FALSE(registry.Entry("CREATE_NEW_LAYER").ToBool());
    // QSettings stores a bool as a word, so the text is "false" and not "0".
    EXPECT_STREQ(registry.Entry("USE_CHECKERBOARD").ToText(), "false");
    EXPECT_EQ(registry.Entry("brushSize").ToDWORD(), 10u);
    EXPECT_STREQ(registry.Entry("LAST_AUTOUPD").ToText(), "20100101");
    EXPECT_STREQ(registry.Entry("tricky").ToText(), " a,b;c=\"d\"\\ \xc3\xbc");
    ASSERT_TRUE(registry.Entry("list").IsMultiString());
    EXPECT_EQ(registry.Entry("list").GetStringAt(1), "y z");
    ASSERT_TRUE(registry.Entry("geometry").IsBinary());
    unsigned char bytes[4] = {};
    registry.Entry("geometry").GetBytes(bytes, sizeof bytes);
    // Both strings are built with a length, so the comparison goes on past the zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("\x01\xd9\x00\xff", 4));
}

TEST_F(EditorSettingsTest, EditorReadsWhatThePluginsWroteAndKeepsItsOwnValues) {
    ASSERT_TRUE(asEditor([](QSettings& s) {
        // These two belong to the editor; the plug-ins' writes below must leave them as they are.
        s.setValue("brushSize", 24.0);
        s.setValue("BG_COLOR", QByteArray("keep me"));
        return true;
    }));
    {
        CRegistry registry(CREG_CREATE);
        ASSERT_TRUE(registry.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE));
        registry.Entry("AUTO_PLUGIN_EXISTS").SetBool(true);
        registry.Entry("AUTO_PLUGIN_LISTENING_ID").SetString("d1445b02-3c40-11d4-97dc-24b0d0202940");
        registry.Entry("COUNT").SetDWORD(31);
        registry.Entry("tricky").SetString(" a,b;c=\"d\"\\ \xc3\xbc");
        // The 7 bytes are p, NUL, q, space, r, NUL and the NUL that ends the list.
        registry.Entry("list").SetStringList("p\0q r\0\0", 7);
        // The digit 7 comes right after 0xff on purpose: written plainly behind a hex escape, it
        // could be read as one more digit of it.
        const unsigned char raw[] = {0, 1, 0x80, 0xff, '7'};
        registry.Entry("raw").SetBytes(raw, sizeof raw);
    }
    EXPECT_TRUE(asEditor([](QSettings& s) {
        // SetBool stores "1", which is why the flag is compared as a number.
        return s.value("AUTO_PLUGIN_EXISTS").toInt() == 1 &&
               s.value("AUTO_PLUGIN_LISTENING_ID").toString() == "d1445b02-3c40-11d4-97dc-24b0d0202940" &&
               s.value("COUNT").toInt() == 31 &&
               s.value("tricky").toString() == QString::fromUtf8(" a,b;c=\"d\"\\ \xc3\xbc") &&
               s.value("list").toStringList() == QStringList({"p", "q r"}) &&
               s.value("raw").toByteArray() == QByteArray("\x00\x01\x80\xff\x37", 5) &&
               s.value("brushSize").toInt() == 24 && s.value("BG_COLOR").toByteArray() == "keep me";
    }));
}

TEST_F(EditorSettingsTest, EditorAndPluginWritingAtOnceLoseNothing) {
    constexpr int kEach = 30;
    // Puts the file in place before the two writers start.
    ASSERT_TRUE(asEditor([](QSettings& s) { return s.setValue("seed", 1), true; }));
    const pid_t editor = fork();
    // The child takes the editor's part directly. A new QSettings per round with its own sync
    // makes 30 separate writes, which can interleave with those of the parent.
    if (editor == 0) {
        QCoreApplication::setOrganizationName("MorvaneLabs");
        QCoreApplication::setApplicationName("morvanevarnel4");
        bool ok = true;
        for (int i = 0; i < kEach; ++i) {
            QSettings s;
            s.setValue(QString("EDITOR_%1").arg(i), i);
            s.sync();
            ok = ok && s.status() == QSettings::NoError;
        }
        // _exit leaves without running gtest's teardown or the fixture's destructor, which belong
        // to the parent.
        _exit(ok ? 0 : 1);
    }
    for (int i = 0; i < kEach; ++i) {
        // A new registry per round starts from the file as it is then, including what the editor
        // has added since.
        CRegistry registry(CREG_CREATE);
        ASSERT_TRUE(registry.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE));
        registry.Entry(("PLUGIN_" + std::to_string(i)).c_str()).SetDWORD(uint32_t(i));
    }
    int status = 0;
    // The child must have ended before the file is read, or its last values might still be on
    // their way.
    ASSERT_EQ(waitpid(editor, &status, 0), editor);
    // The exit status has meaning only if the child ended normally, so that is tested first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CRegistry reader(0);
    ASSERT_TRUE(reader.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE));
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(reader.Entry(("EDITOR_" + std::to_string(i)).c_str()).ToDWORD(), uint32_t(i)) << i;
        EXPECT_EQ(reader.Entry(("PLUGIN_" + std::to_string(i)).c_str()).ToDWORD(), uint32_t(i)) << i;
    }
}

}  // namespace
