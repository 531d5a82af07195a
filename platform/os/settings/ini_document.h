// The lines of an INI settings file, edited in place: a change touches only
// the lines of its own key, so lines that other programs own survive.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvos {

class IniDocument {
public:
    // The root group; Qt writes it as the section "[General]".
    static constexpr std::string_view kRootSection = "";

    explicit IniDocument(std::string_view text = {});

    // (key, raw value) of one section in file order; key names decoded.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;
    bool hasSection(std::string_view section) const;
    // Every section that has a header or an entry, once each, in file order.
    std::vector<std::string> sections() const;
    // Sections whose name starts with prefix + "/".
    bool hasSubSection(std::string_view section, std::string_view name) const;

    // Replaces the key's line (the name matched case-insensitively keeps its
    // spelling) or adds it at the end of its section.
    void set(std::string_view section, std::string_view key, std::string_view encodedValue);
    // True when a line was removed.
    bool remove(std::string_view section, std::string_view key);
    void addSection(std::string_view section);
    // The section with its entries and every section below it.
    void removeSectionTree(std::string_view section);

    std::string text() const;

private:
    struct Line {
        std::string text;
        std::string section;  // the section the line belongs to (decoded)
        bool isHeader = false;
        bool isEntry = false;
        std::string key;  // decoded, for entries
        std::string rawValue;
    };
    std::vector<Line> lines_;

    struct LogicalLine {
        size_t end = 0;                              // where the line's own text ends
        bool endsInEscape = false;                   // the text ended right after a backslash
        bool endsInQuotes = false;                   // the text ended between double quotes
        bool continuesIntoNothing = false;           // the line's own text ends with an escaped line ending
        size_t lastEscape = std::string_view::npos;  // where the line's last backslash escape starts
    };

    void parse(std::string_view text);
    static LogicalLine logicalLineAt(std::string_view text, size_t pos);
    static void closeOpenEnd(std::string& line);
    static Line parseLine(std::string text, const std::string& section);
    static std::string headerFor(std::string_view section);
    static bool isInTree(std::string_view name, std::string_view section);
    size_t insertionPointOf(std::string_view section);
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kvos
