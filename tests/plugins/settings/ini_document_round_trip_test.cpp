// Texts whose lines end in the middle of an escape or a quote, or with an
// escape that continues them into nothing: a line the plug-ins set after
// them is read back as its own line, and every other value stays.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/settings/ini_document.h"

namespace {

struct OpenEnd {
    const char* name;
    const char* text;
};

void PrintTo(const OpenEnd& c, std::ostream* out) { *out << c.name; }

class IniDocumentRoundTrip : public ::testing::TestWithParam<OpenEnd> {};

TEST_P(IniDocumentRoundTrip, ALineSetAfterwardsStaysItsOwn) {
    kvos::IniDocument document(GetParam().text);
    const auto before = document.entries(kvos::IniDocument::kRootSection);
    document.set(kvos::IniDocument::kRootSection, "AUTO_PLUGIN_HOST_PID", "4242");
    const kvos::IniDocument reread(document.text());
    auto expected = before;
    expected.emplace_back("AUTO_PLUGIN_HOST_PID", "4242");
    EXPECT_EQ(reread.entries(kvos::IniDocument::kRootSection), expected) << document.text();
    EXPECT_EQ(kvos::IniDocument(reread.text()).text(), reread.text());
}

INSTANTIATE_TEST_SUITE_P(Texts, IniDocumentRoundTrip,
                         ::testing::Values(OpenEnd{"EscapedCarriageReturnThenLineEnd", "[General]\na=x\\\r\r"},
                                           OpenEnd{"TwoContinuationsIntoAnEmptyLine", "[General]\na=x\\\n\\\n\n"},
                                           OpenEnd{"ContinuationThenLoneBackslash", "[General]\na=v\\\n\\"},
                                           OpenEnd{"LoneBackslashAtTheEnd", "[General]\na=x\\"},
                                           OpenEnd{"OpenQuoteAtTheEnd", "[General]\na=\"x"},
                                           OpenEnd{"EscapedBackslashAtTheEnd", "[General]\na=x\\\\"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
