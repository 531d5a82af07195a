// Values ending in backslashes, quoted line ends and comments: the plug-ins'
// settings reader takes every line of the file as QSettings takes it, so a
// line the plug-ins add after such a value stays a line of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <functional>
#include <iostream>
#include <map>

#include "platform/os/settings/ini_document.h"
#include "platform/os/settings/ini_value_codec.h"
#include "plugins/common/registry/registry.h"
#include "tests/plugins/support/as_editor.h"
#include "tests/plugins/support/scratch_folder.h"

namespace {

// Two parameterized suites check that the plug-ins and QSettings agree on where a line of the
// settings file ends. The first lets the editor store a value, adds a number through the registry
// and reads both back from either side. The second writes a file by hand, parses the same text
// with IniDocument and compares the resulting map with the one QSettings builds. The danger in
// both is a trailing backslash or an open quote that makes the next line part of the value before
// it.
constexpr const char* kKey = "Software\\MorvaneLabs\\morvanevarnel4";

// The name becomes part of the test's name, so it must be letters and digits; the text is the
// value itself, before any escaping for the file.
struct Value {
    const char* name;
    const char* text;
};

// gtest finds this by argument type and prints the name in its messages instead of the raw bytes
// of the struct.
void PrintTo(const Value& value, std::ostream* out) { *out << value.name; }

class BackslashValueTest : public ::testing::TestWithParam<Value> {
protected:
    ScratchFolder scratch;
};

TEST_P(BackslashValueTest, ALineThePluginsAddAfterTheEditorsValueStaysItsOwn) {
    const std::string value = GetParam().text;
    // The work is done in a child process, so the lambda reports back through its bool instead of
    // gtest checks.
    ASSERT_TRUE(asEditor([&](QSettings& s) {
        s.setValue("LAST_FOLDER", QString::fromStdString(value));
        return true;
    }));
    {
        // The block ends this registry before the next one opens, so the reads below come from the
        // file and not from this cache.
        CRegistry registry(CREG_CREATE);
        ASSERT_TRUE(registry.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE));
        registry.Entry("AUTO_PLUGIN_HOST_PID").SetDWORD(4242);
    }
    CRegistry registry(0);
    ASSERT_TRUE(registry.OpenKey(kKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE));
    EXPECT_EQ(std::string(registry.Entry("LAST_FOLDER").ToText()), value);
    // If the editor's value had run on into the next line, this entry would be missing.
    EXPECT_TRUE(registry.Entry("AUTO_PLUGIN_HOST_PID").IsStored());
    EXPECT_EQ(registry.Entry("AUTO_PLUGIN_HOST_PID").ToDWORD(), 4242u);
    // QSettings must split the lines in the same way, so both values are read again from its side.
    EXPECT_TRUE(asEditor([&](QSettings& s) {
        return s.value("LAST_FOLDER").toString().toStdString() == value &&
               s.value("AUTO_PLUGIN_HOST_PID").toInt() == 4242;
    }));
}

// The literals are C++ escaped: "x\\\\" is an x and two backslashes. The file format doubles a
// backslash once more, so a value ending in one is stored with two, and a reader has to count the
// run to know whether the line goes on.
INSTANTIATE_TEST_SUITE_P(Values, BackslashValueTest,
                         ::testing::Values(Value{"OneBackslash", "C:\\Users\\me\\"}, Value{"TwoBackslashes", "x\\\\"},
                                           Value{"ThreeBackslashes", "x\\\\\\"}, Value{"OnlyABackslash", "\\"},
                                           Value{"BackslashAndLineFeed", "a\\\nb\\"},
                                           Value{"QuoteAndBackslash", "say \"\\"},
                                           Value{"SemicolonAndBackslash", "a;b\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every key and text value of a file as the plug-ins' reader takes it.
std::map<std::string, std::string> asThePluginsRead(const std::string& text) {
    std::map<std::string, std::string> values;
    // The raw text is decoded here, after the lines have been split. A repeated key keeps the
    // value that comes last.
    for (const auto& [key, raw] : kvos::IniDocument(text).entries(kvos::IniDocument::kRootSection))
        values[key] = kvos::decodeIniValue(raw).text;
    return values;
}

struct Text {
    const char* name;
    const char* text;
};

void PrintTo(const Text& text, std::ostream* out) { *out << text.name; }

class HandWrittenTextTest : public ::testing::TestWithParam<Text> {
protected:
    ScratchFolder scratch;
};

TEST_P(HandWrittenTextTest, ThePluginsReadEveryKeyAsQSettingsDoes) {
    const std::string text = GetParam().text;
    // QSettings gets the text as a file and the parser gets it as a string, so both work on the
    // same bytes.
    writeWholeFile(scratch.settingsFile(), text);
    const std::map<std::string, std::string> plugins = asThePluginsRead(text);
    EXPECT_TRUE(asEditor([&](QSettings& s) {
        std::map<std::string, std::string> qt;
        // childKeys lists the keys outside named groups, and QSettings counts the [General]
        // section among them, which matches the root section read above.
        for (const QString& key : s.childKeys()) qt[key.toStdString()] = s.value(key).toString().toStdString();
        // The child returns a mere bool, so both maps are printed to show which key differs when a
        // case fails.
        for (const auto& [key, value] : qt) std::cerr << "QSettings: [" << key << "] = [" << value << "]\n";
        for (const auto& [key, value] : plugins) std::cerr << "plug-ins:  [" << key << "] = [" << value << "]\n";
        // Comparing whole maps also catches a key that just one side sees.
        return qt == plugins;
    }));
}

// An odd run of backslashes at a line's end continues the line and an even run does not. In
// OddBackslashesContinue, b=2 becomes part of the value of a and just c stays a key of its own; in
// FourBackslashesDoNot, the four form two escaped pairs and b remains a key. Other cases move the
// same question to carriage returns, quotes, empty lines and the end of the file.
INSTANTIATE_TEST_SUITE_P(Texts, HandWrittenTextTest,
                         ::testing::Values(Text{"EscapedBackslashAtTheEnd", "[General]\na=x\\\\\nb=2\n"},
                                           Text{"OddBackslashesContinue", "[General]\na=x\\\nb=2\nc=3\n"},
                                           Text{"ThreeBackslashesContinue", "[General]\na=x\\\\\\\nb=2\nc=3\n"},
                                           Text{"FourBackslashesDoNot", "[General]\na=x\\\\\\\\\nb=2\n"},
                                           Text{"CrLfLines", "[General]\r\na=x\\\\\r\nb=y\\\r\nc=3\r\nd=4\r\n"},
                                           Text{"LoneCarriageReturns", "[General]\ra=1\rb=2\n"},
                                           Text{"QuotedLineEndContinues", "[General]\na=\"x\nb=2\"\nc=3\n"},
                                           Text{"CommentsAndHashes", "[General]\na=x;c\nb=2 #y\n#c=4\n;d=5\n"},
                                           Text{"BackslashAtTheEndOfTheFile", "[General]\na=1\nb=x\\"},
                                           Text{"OpenQuoteAtTheEndOfTheFile", "[General]\na=1\nb=\"x"},
                                           Text{"EqualsInQuotes", "[General]\n\"d=e\"=f\ng=\"h=i\"\n"},
                                           Text{"ContinuationIntoAnEmptyLine",
                                                "[General]\na=x\\\r\rb=2\nc=y\\\n\nd=3\n"},
                                           Text{"ContinuationAndLoneBackslashAtTheEnd", "[General]\na=1\nk=v\\\n\\"},
                                           Text{"TwoContinuationsIntoAnEmptyLine", "[General]\na=x\\\n\\\n\nb=2\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
