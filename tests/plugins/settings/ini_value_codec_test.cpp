// Values as Qt's settings format spells them, read and written back.
#include <gtest/gtest.h>

#include "platform/os/settings/ini_document.h"
#include "platform/os/settings/ini_value_codec.h"

namespace {

using kvos::IniValue;

// Lines as QSettings (Qt 6.4) wrote them for the values given.
TEST(IniValueCodec, ReadsWhatQtWrites) {
    // raw is the text after the equals sign, and text is what a reader should get. For kinds that
    // carry no text, the expected text is empty.
    struct Case {
        const char* raw;
        IniValue::Kind kind;
        std::string text;
    };
    // C++ escaping lies on top of the format's own: "a\\nb\\tc\\x1" reaches the decoder with
    // single backslashes and comes out as six bytes, a, newline, b, tab, c and 0x01. Quotes decide
    // several rows: bare outer spaces are trimmed and a bare semicolon starts a comment, while
    // inside quotes both belong to the value.
    const Case cases[] = {
        {"1", IniValue::Kind::Text, "1"},
        {"20100101", IniValue::Kind::Text, "20100101"},
        {"@@at", IniValue::Kind::Text, "@at"},
        {"\"a,b\"", IniValue::Kind::Text, "a,b"},
        {"\"  sp\"", IniValue::Kind::Text, "  sp"},
        {"\"q\\\"x\\\\y;z=w\"", IniValue::Kind::Text, "q\"x\\y;z=w"},
        {"a\\nb\\tc\\x1", IniValue::Kind::Text, "a\nb\tc\x01"},
        {"\xc3\xbc\xe2\x82\xac", IniValue::Kind::Text, "\xc3\xbc\xe2\x82\xac"},
        {"", IniValue::Kind::Text, ""},
        {"true", IniValue::Kind::Text, "true"},
        {"  spaced out  ", IniValue::Kind::Text, "spaced out"},
        {"value ; comment", IniValue::Kind::Text, "value"},
        {"@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff)", IniValue::Kind::Other, ""},
        {"@Invalid()", IniValue::Kind::Other, ""},
    };
    for (const Case& c : cases) {
        const IniValue value = kvos::decodeIniValue(c.raw);
        EXPECT_EQ(value.kind, c.kind) << c.raw;
        EXPECT_EQ(value.text, c.text) << c.raw;
    }
    // A bare comma makes a list, where the quoted "a,b" above stays one text. The space after the
    // comma goes, the one inside "b c" stays.
    const IniValue list = kvos::decodeIniValue("a, b c");
    ASSERT_EQ(list.kind, IniValue::Kind::List);
    EXPECT_EQ(list.list, (std::vector<std::string>{"a", "b c"}));
    const IniValue bytes = kvos::decodeIniValue("\"@ByteArray(\\0\\x1\\xff ab,\\\"\\0)\"");
    ASSERT_EQ(bytes.kind, IniValue::Kind::Bytes);
    // The length is given because the array starts and ends with a zero byte, which a plain C
    // string would cut off. The nine bytes are 0, 1, 0xff, space, a, b, comma, quote and 0.
    EXPECT_EQ(bytes.bytes, std::string("\0\x01\xff ab,\"\0", 9));
    EXPECT_EQ(kvos::decodeIniValue("@ByteArray(\\x1\\xd9\\xd0\\xcb)").bytes, "\x01\xd9\xd0\xcb");
}

// Checks only that decoding undoes encoding; how the encoder spells a value is left open.
TEST(IniValueCodec, WrittenValuesReadBackUnchanged) {
    // Many of these would change meaning if written bare: a comma makes a list, a semicolon a
    // comment, a leading @ a typed value, and outer spaces are trimmed. In the 0x01 entry the next
    // character, a, is itself a hex digit, so the written escape must not swallow it. The literal
    // is split so that the C++ compiler does not do so either.
    const std::string texts[] = {"",
                                 "plain",
                                 "a,b",
                                 " lead",
                                 "trail ",
                                 "semi;colon",
                                 "x=y",
                                 "@at",
                                 "@@two",
                                 "quote\"back\\slash",
                                 "line\nfeed\ttab\r",
                                 std::string("nul\0after", 9),
                                 "\x01"
                                 "a1",
                                 "\xc3\xbc ber",
                                 "0x1F",
                                 "d1445b02-3c40-11d4-97dc-24b0d0202940"};
    for (const std::string& text : texts) {
        const IniValue value = kvos::decodeIniValue(kvos::encodeIniText(text));
        EXPECT_EQ(value.kind, IniValue::Kind::Text) << text;
        EXPECT_EQ(value.text, text) << kvos::encodeIniText(text);
    }
    // The comma in "b,c" must not split that item in two, and the leading space and @ must survive
    // inside a list as they do alone.
    const std::vector<std::string> items{"a", "b,c", " d", "@e"};
    EXPECT_EQ(kvos::decodeIniValue(kvos::encodeIniList(items)).list, items);
    // Twelve characters are spelled out; the length 13 also takes in the literal's closing null,
    // so the array has a zero byte at both ends.
    const std::string bytes("\0\x01\x7f\x80\xff 9a,;\"\\", 13);
    const IniValue decoded = kvos::decodeIniValue(kvos::encodeIniBytes(bytes));
    ASSERT_EQ(decoded.kind, IniValue::Kind::Bytes);
    EXPECT_EQ(decoded.bytes, bytes);
}

TEST(IniValueCodec, KeyNamesEscapeLikeQt) {
    EXPECT_EQ(kvos::encodeIniKey("USE_LAYER_MASK"), "USE_LAYER_MASK");
    EXPECT_EQ(kvos::encodeIniKey("key with space"), "key%20with%20space");
    // A slash separates groups in a key and is stored as one backslash; other special characters
    // such as the space become percent codes.
    EXPECT_EQ(kvos::encodeIniKey("Grp/sub"), "Grp\\sub");
    EXPECT_EQ(kvos::decodeIniKey("key%20with%20space"), "key with space");
    EXPECT_EQ(kvos::decodeIniKey("sub\\key"), "sub/key");
}

TEST(IniDocument, EditsTouchOnlyTheirOwnLines) {
    const std::string original =
        "[General]\n"
        "brushSize=10\n"
        "geometry=@ByteArray(\\x1\\xd9)\n"
        "; a note someone left\n"
        "\n"
        "[Grp]\n"
        "sub\\key=5\n";
    kvos::IniDocument document(original);
    // The empty section name means [General]. The new line goes after the section's last key,
    // ahead of the note and the blank line that follow it.
    document.set("", "AUTO_PLUGIN_EXISTS", "1");
    // Keys match regardless of case, and the line keeps the spelling it already had, brushSize.
    document.set("", "brushsize", "12");
    EXPECT_EQ(document.text(),
              "[General]\n"
              "brushSize=12\n"
              "geometry=@ByteArray(\\x1\\xd9)\n"
              "AUTO_PLUGIN_EXISTS=1\n"
              "; a note someone left\n"
              "\n"
              "[Grp]\n"
              "sub\\key=5\n");
    EXPECT_TRUE(document.remove("", "auto_plugin_exists"));
    EXPECT_FALSE(document.remove("", "AUTO_PLUGIN_EXISTS"));
    document.set("", "brushSize", "10");
    // With both edits undone the text must equal the original byte for byte, so the note, the
    // blank line and the untouched values were never rewritten.
    EXPECT_EQ(document.text(), original);
    EXPECT_EQ(document.entries("Grp").at(0).first, "sub/key");
}

TEST(IniDocument, NewRootKeysGoFirstAndNewGroupsLast) {
    // With no [General] present, the first root key creates it at the top, and a blank line parts
    // it from [Other].
    kvos::IniDocument document("[Other]\nx=1\n");
    document.set("", "A", "1");
    document.set("New", "B", "2");
    EXPECT_EQ(document.text(), "[General]\nA=1\n\n[Other]\nx=1\n\n[New]\nB=2\n");
    document.removeSectionTree("Other");
    EXPECT_FALSE(document.hasSection("Other"));
    // Section names ignore case as well: the section was created as "New".
    EXPECT_TRUE(document.hasSection("new"));
}

}  // namespace
