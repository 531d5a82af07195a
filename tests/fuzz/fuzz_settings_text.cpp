// The settings file reader that the plug-ins share with the editor's
// QSettings file: any text read, written back and read again gives the same
// sections, keys and values, and a value set into it reads back as set.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/settings/ini_document.h"
#include "platform/os/settings/ini_value_codec.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::vector<Entries> everyEntry(const kvos::IniDocument& document, const std::vector<std::string>& sections) {
    std::vector<Entries> all;
    for (const std::string& section : sections) all.push_back(document.entries(section));
    return all;
}

// A broken round trip names the check in the crash report.
#define REQUIRE(holds)                                        \
    do {                                                      \
        if (!(holds)) {                                       \
            std::fprintf(stderr, "round trip: %s\n", #holds); \
            std::abort();                                     \
        }                                                     \
    } while (false)

// A name the way the programs spell their keys and groups: letters, digits,
// '_' and, in groups, '/' between parts.
std::string nameFrom(std::string_view bytes, bool group) {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
    std::string name;
    for (const char c : bytes) {
        const auto b = uint8_t(c);
        if (group && b % 16 == 15 && !name.empty() && name.back() != '/') name += '/';
        else name += kLetters[b % kLetters.size()];
    }
    while (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

bool isUtf8WithoutNul(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = uint8_t(s[i]);
        const int extra = b < 0x80                ? 0
                          : b >= 0xC2 && b < 0xE0 ? 1
                          : b >= 0xE0 && b < 0xF0 ? 2
                          : b >= 0xF0 && b < 0xF5 ? 3
                                                  : -1;
        if (b == 0 || extra < 0 || i + size_t(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        // Overlong three-byte forms and surrogates are not UTF-8.
        if (extra == 2 && ((b == 0xE0 && uint8_t(s[i + 1]) < 0xA0) || (b == 0xED && uint8_t(s[i + 1]) >= 0xA0)))
            return false;
        if (extra == 3 && ((b == 0xF0 && uint8_t(s[i + 1]) < 0x90) || (b == 0xF4 && uint8_t(s[i + 1]) >= 0x90)))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Read, write, read: the same entries, and writing again the same text.
    const kvos::IniDocument first(input);
    const std::string written = first.text();
    const kvos::IniDocument second(written);
    const std::vector<std::string> sections = first.sections();
    REQUIRE(second.sections() == sections);
    REQUIRE(everyEntry(second, sections) == everyEntry(first, sections));
    REQUIRE(second.text() == written);

    // A value set into the text (its last 64 bytes the value, three bytes
    // before them the group and key) reads back as set, and every other line
    // keeps its value.
    if (size < 4) return 0;
    const size_t valueLength = std::min<size_t>(64, size - 3);
    const std::string_view value = input.substr(size - valueLength);
    const std::string group = input[size - valueLength - 3] % 3 == 0
                                  ? std::string()
                                  : nameFrom(input.substr(size - valueLength - 3, 1), true);
    const std::string key = "K" + nameFrom(input.substr(size - valueLength - 2, 2), false);
    kvos::IniDocument edited(input);
    const std::string encoded = kvos::encodeIniText(value);
    edited.set(group, key, encoded);
    const kvos::IniDocument reread(edited.text());
    const Entries entries = reread.entries(group);
    const auto found = std::find_if(entries.rbegin(), entries.rend(),
                                    [&](const auto& entry) { return kvos::equalsIgnoringCase(entry.first, key); });
    REQUIRE(found != entries.rend());
    REQUIRE(found->second == encoded);
    if (isUtf8WithoutNul(value)) REQUIRE(kvos::decodeIniValue(found->second).text == value);
    for (const std::string& section : sections) {
        if (kvos::equalsIgnoringCase(section, group)) continue;
        REQUIRE(reread.entries(section) == first.entries(section));
    }
    return 0;
}
