// Values and key names of the INI settings file, spelled the way Qt's native
// settings format on Linux spells them, so the editor's QSettings and the
// plug-ins read each other's lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kvos {

struct IniValue {
    enum class Kind { Text, List, Bytes, Other };
    Kind kind = Kind::Text;
    std::string text;               // Text: UTF-8
    std::vector<std::string> list;  // List: UTF-8 items
    std::string bytes;              // Bytes: raw
};

// raw: everything after the '=' of a line, comments included.
IniValue decodeIniValue(std::string_view raw);

std::string encodeIniText(std::string_view text);
std::string encodeIniList(const std::vector<std::string>& items);
std::string encodeIniBytes(std::string_view bytes);

// Key and section names: '%XX' escapes, '\' standing for the group separator '/'.
std::string decodeIniKey(std::string_view raw);
std::string encodeIniKey(std::string_view key);

}  // namespace kvos
