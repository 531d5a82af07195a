/*
 * Holds an INI file as a list of lines, each with its original text and what was parsed from it.
 * Parsing cuts the text into logical lines, closes those left open and sorts them into headers,
 * entries and the rest; a header sets the section of the lines after it. Lookups compare decoded
 * names without regard to case, while values stay in their escaped form. Edits replace, insert or
 * erase list elements, and text() joins what is left.
 */
#include "platform/os/settings/ini_document.h"

#include <cctype>

#include "platform/os/settings/ini_value_codec.h"

namespace kvos {
namespace {

constexpr std::string_view kRootHeaderName = "General";

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(uint8_t(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(uint8_t(s.back()))) s.remove_suffix(1);
    return s;
}

std::string sectionName(std::string_view header) {
    std::string name = decodeIniKey(header);
    if (name == kRootHeaderName) return std::string(IniDocument::kRootSection);
    // The '%' survives decodeIniKey because 'G' is no hex digit, so the name can be compared here
    // after decoding.
    if (name == "%General") return std::string(kRootHeaderName);  // a group really named General
    return name;
}

// The first '=' outside double quotes; a backslash takes the next character
// with it.
size_t firstUnquotedEquals(std::string_view t) {
    // In "a=b"=c, with the quotes as part of the text, the result is index 5, the second '='.
    bool inQuotes = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\') {
            ++i;
        } else if (t[i] == '"') {
            inQuotes = !inQuotes;
        } else if (t[i] == '=' && !inQuotes) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Where an escaped line ending that starts with the backslash at pos ends,
// or npos when the backslash escapes something else.
size_t continuationEndsAt(std::string_view text, size_t pos) {
    if (pos + 1 >= text.size() || (text[pos + 1] != '\n' && text[pos + 1] != '\r')) return std::string_view::npos;
    const size_t next = pos + 2;
    // Two different ending characters count as one ending: after the backslash, "\r\n" ends at pos
    // + 3, but "\n\n" ends at pos + 2 and leaves the second one alone.
    if (next < text.size() && (text[next] == '\n' || text[next] == '\r') && text[next] != text[pos + 1])
        return next + 1;
    return next;
}

// A continued value loses each escaped line ending with its backslash; other
// escapes stay for the value's decoder.
std::string withoutContinuations(std::string_view value) {
    std::string joined;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            joined += value[i];
            continue;
        }
        const char next = value[++i];
        if (next == '\n' || next == '\r') {
            if (i + 1 < value.size() && (value[i + 1] == '\n' || value[i + 1] == '\r') && value[i + 1] != next) ++i;
            continue;
        }
        // Other escapes are copied as a pair, so the second backslash of an escaped backslash is
        // not taken for the start of a new escape.
        joined += '\\';
        joined += next;
    }
    return joined;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Comparison goes byte by byte. The casts below matter because tolower is undefined for
    // negative char values.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

IniDocument::IniDocument(std::string_view text) { parse(text); }

void IniDocument::parse(std::string_view text) {
    std::string section(kRootSection);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        LogicalLine logical = logicalLineAt(text, start);
        std::string line(text.substr(start, logical.end - start));
        pos = logical.end;
        // One line ending: "\r\n" or "\n\r" as a pair, else a lone one.
        if (pos < text.size()) {
            const char first = text[pos++];
            // "\r\n" is consumed whole, while "\n\n" is two endings, so blank lines get their own
            // element in the list.
            if (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n') && text[pos] != first) ++pos;
        }
        // Closing comes before parsing so that the stored text and the raw value agree.
        closeOpenEnd(line);
        Line parsed = parseLine(std::move(line), section);
        if (parsed.isHeader) section = parsed.section;
        lines_.push_back(std::move(parsed));
    }
}

// A line the text ends inside of, or whose last escape continues it into
// nothing, is closed the way the reader takes it, so that the line ending
// written after it never joins the next line to it.
void IniDocument::closeOpenEnd(std::string& line) {
    LogicalLine logical = logicalLineAt(line, 0);
    if (logical.endsInEscape) {
        line.pop_back();
        // The flags described the longer text, so the line has to be measured again after every
        // cut.
        logical = logicalLineAt(line, 0);
    }
    // One cut can uncover another escaped ending: a=1 followed by two of them is cut at offset 5,
    // then at 3. Each pass removes at least two characters, so the loop ends.
    while (logical.continuesIntoNothing) {
        line.resize(logical.lastEscape);
        logical = logicalLineAt(line, 0);
    }
    if (logical.endsInQuotes) line += '"';
}

// Where the line starting at pos ends, as Qt's INI reader finds it: a
// backslash takes the next character with it (a line ending included, which
// continues the line), a line ending between double quotes continues the
// line, and a ';' outside quotes starts a comment that runs to the end of the
// physical line.
IniDocument::LogicalLine IniDocument::logicalLineAt(std::string_view text, size_t pos) {
    LogicalLine logical;
    bool inQuotes = false;
    size_t i = pos;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (!inQuotes) break;
            ++i;
        } else if (c == '\\') {
            logical.lastEscape = i;
            if (++i == text.size()) {
                logical.endsInEscape = true;
                break;
            }
            const char escaped = text[i++];
            // An escaped pair such as "\r\n" is skipped whole; otherwise its second character
            // would end the line.
            if (i < text.size() && ((escaped == '\n' && text[i] == '\r') || (escaped == '\r' && text[i] == '\n'))) ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            ++i;
        } else if (c == ';' && !inQuotes) {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
            break;
        } else {
            ++i;
        }
    }
    logical.end = i;
    logical.endsInQuotes = inQuotes && i == text.size();
    // True when the last escape is a line ending and nothing stands between it and the line's end,
    // whether the text stops there or another line ending follows at once.
    logical.continuesIntoNothing = !logical.endsInEscape && logical.lastEscape != std::string_view::npos &&
                                   continuationEndsAt(text, logical.lastEscape) == i;
    return logical;
}

IniDocument::Line IniDocument::parseLine(std::string text, const std::string& section) {
    Line line;
    line.section = section;
    // t looks into text, so text may be moved into the line only after the last use of t.
    const std::string_view t = trim(text);
    if (!t.empty() && t.front() == '[') {
        const size_t close = t.find(']');
        // A '[' line without ']' is neither header nor entry, nor is a line without an unquoted
        // '='; both keep their text but are passed over by lookups.
        if (close != std::string_view::npos) {
            line.isHeader = true;
            line.section = sectionName(t.substr(1, close - 1));
        }
    } else if (!t.empty() && t.front() != ';') {
        const size_t eq = firstUnquotedEquals(t);
        if (eq != std::string_view::npos) {
            line.isEntry = true;
            line.key = decodeIniKey(trim(t.substr(0, eq)));
            // Blanks after '=' stay in the raw value; the value decoder skips them.
            std::string value(t.substr(eq + 1));
            line.rawValue = withoutContinuations(value);
        }
    }
    line.text = std::move(text);
    return line;
}

// A key that occurs twice is returned twice.
std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Line& line : lines_)
        if (line.isEntry && equalsIgnoringCase(line.section, section)) out.emplace_back(line.key, line.rawValue);
    return out;
}

// An entry is enough, because root entries may stand before the first header.
bool IniDocument::hasSection(std::string_view section) const {
    for (const Line& line : lines_)
        if ((line.isHeader || line.isEntry) && equalsIgnoringCase(line.section, section)) return true;
    return false;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (!line.isHeader && !line.isEntry) continue;
        bool known = false;
        // Sections that differ only in case count as one, under the spelling met first.
        for (const std::string& name : names) known = known || equalsIgnoringCase(name, line.section);
        if (!known) names.push_back(line.section);
    }
    return names;
}

// "a/b" and "a" itself are in the tree of "a", but "ab" is not. The empty section contains
// everything.
bool IniDocument::isInTree(std::string_view name, std::string_view section) {
    if (section.empty()) return true;
    if (equalsIgnoringCase(name, section)) return true;
    return name.size() > section.size() && name[section.size()] == '/' &&
           equalsIgnoringCase(name.substr(0, section.size()), section);
}

// The child need not have lines of its own: a section "a/b/c" is enough to make "b" a subsection
// of "a".
bool IniDocument::hasSubSection(std::string_view section, std::string_view name) const {
    const std::string child = section.empty() ? std::string(name) : std::string(section) + "/" + std::string(name);
    for (const Line& line : lines_)
        if ((line.isHeader || line.isEntry) && isInTree(line.section, child)) return true;
    return false;
}

std::string IniDocument::headerFor(std::string_view section) {
    if (section.empty()) return "[" + std::string(kRootHeaderName) + "]";
    // A plain [General] would be read back as the root group.
    if (section == kRootHeaderName) return "[%General]";
    return "[" + encodeIniKey(section) + "]";
}

// The point lies right after the section's last header or entry, so blank lines and comments that
// trail the section stay below a new key.
size_t IniDocument::insertionPointOf(std::string_view section) {
    size_t after = lines_.size();
    bool found = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if ((line.isHeader || line.isEntry) && equalsIgnoringCase(line.section, section)) {
            after = i + 1;
            found = true;
        }
    }
    if (found) return after;
    addSection(section);
    return insertionPointOf(section);
}

void IniDocument::addSection(std::string_view section) {
    if (hasSection(section)) return;
    Line header = parseLine(headerFor(section), std::string(section));
    if (section.empty()) {
        // Keys of the root group come first, as Qt writes them.
        const bool others = !lines_.empty();
        // The header takes index 0 and a blank line index 1. As the blank line is no entry, root
        // keys added later go between the two.
        lines_.insert(lines_.begin(), header);
        if (others) lines_.insert(lines_.begin() + 1, parseLine("", std::string(section)));
        return;
    }
    // A blank line sets the new section off, unless the document is empty or already ends in one.
    if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back(parseLine("", lines_.back().section));
    lines_.push_back(std::move(header));
}

// encodedValue goes into the line as it is, so the caller must have escaped it. The search runs
// backwards: of duplicate keys the last one is replaced and the earlier ones stay.
void IniDocument::set(std::string_view section, std::string_view key, std::string_view encodedValue) {
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->isEntry && equalsIgnoringCase(it->section, section) && equalsIgnoringCase(it->key, key)) {
            const std::string keyText = encodeIniKey(it->key);
            *it = parseLine(keyText + "=" + std::string(encodedValue), it->section);
            return;
        }
    }
    // This call may itself insert lines, so it has to finish before lines_.begin() is taken.
    const size_t at = insertionPointOf(section);
    lines_.insert(lines_.begin() + at,
                  parseLine(encodeIniKey(key) + "=" + std::string(encodedValue), std::string(section)));
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    const size_t before = lines_.size();
    // Removes all duplicates of the key, where set changes just one.
    std::erase_if(lines_, [&](const Line& line) {
        return line.isEntry && equalsIgnoringCase(line.section, section) && equalsIgnoringCase(line.key, key);
    });
    return lines_.size() != before;
}

// Comments and blank lines of the removed sections stay in the document.
void IniDocument::removeSectionTree(std::string_view section) {
    std::erase_if(lines_,
                  [&](const Line& line) { return (line.isHeader || line.isEntry) && isInTree(line.section, section); });
}

std::string IniDocument::text() const {
    std::string out;
    for (const Line& line : lines_) {
        // Lines end in '\n' whatever ending they were read with; endings inside a continued or
        // quoted line are part of its text and stay as they were.
        out += line.text;
        out += '\n';
    }
    return out;
}

}  // namespace kvos
