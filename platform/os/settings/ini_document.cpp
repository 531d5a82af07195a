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
    if (name == "%General") return std::string(kRootHeaderName);  // a group really named General
    return name;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

IniDocument::IniDocument(std::string_view text) {
    parse(text);
}

void IniDocument::parse(std::string_view text) {
    std::string section(kRootSection);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A backslash at the end continues the value on the next line.
        while (!line.empty() && line.back() == '\\' && pos < text.size()) {
            size_t next = text.find('\n', pos);
            if (next == std::string_view::npos) next = text.size();
            line += '\n';
            line += text.substr(pos, next - pos);
            pos = next + 1;
        }
        Line parsed = parseLine(std::move(line), section);
        if (parsed.isHeader) section = parsed.section;
        lines_.push_back(std::move(parsed));
    }
}

IniDocument::Line IniDocument::parseLine(std::string text, const std::string& section) {
    Line line;
    line.section = section;
    const std::string_view t = trim(text);
    if (!t.empty() && t.front() == '[') {
        const size_t close = t.find(']');
        if (close != std::string_view::npos) {
            line.isHeader = true;
            line.section = sectionName(t.substr(1, close - 1));
        }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
        const size_t eq = t.find('=');
        if (eq != std::string_view::npos) {
            line.isEntry = true;
            line.key = decodeIniKey(trim(t.substr(0, eq)));
            std::string value(t.substr(eq + 1));
            // Joined continuation lines lose their backslash and line feed.
            std::string joined;
            for (size_t i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\n') {
                    ++i;
                    continue;
                }
                joined += value[i];
            }
            line.rawValue = joined;
        }
    }
    line.text = std::move(text);
    return line;
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Line& line : lines_)
        if (line.isEntry && equalsIgnoringCase(line.section, section)) out.emplace_back(line.key, line.rawValue);
    return out;
}

bool IniDocument::hasSection(std::string_view section) const {
    for (const Line& line : lines_)
        if ((line.isHeader || line.isEntry) && equalsIgnoringCase(line.section, section)) return true;
    return false;
}

bool IniDocument::isInTree(std::string_view name, std::string_view section) {
    if (section.empty()) return true;
    if (equalsIgnoringCase(name, section)) return true;
    return name.size() > section.size() && name[section.size()] == '/' &&
           equalsIgnoringCase(name.substr(0, section.size()), section);
}

bool IniDocument::hasSubSection(std::string_view section, std::string_view name) const {
    const std::string child = section.empty() ? std::string(name) : std::string(section) + "/" + std::string(name);
    for (const Line& line : lines_)
        if ((line.isHeader || line.isEntry) && isInTree(line.section, child)) return true;
    return false;
}

std::string IniDocument::headerFor(std::string_view section) {
    if (section.empty()) return "[" + std::string(kRootHeaderName) + "]";
    if (section == kRootHeaderName) return "[%General]";
    return "[" + encodeIniKey(section) + "]";
}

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
        lines_.insert(lines_.begin(), header);
        if (others) lines_.insert(lines_.begin() + 1, parseLine("", std::string(section)));
        return;
    }
    if (!lines_.empty() && !trim(lines_.back().text).empty())
        lines_.push_back(parseLine("", lines_.back().section));
    lines_.push_back(std::move(header));
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view encodedValue) {
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->isEntry && equalsIgnoringCase(it->section, section) && equalsIgnoringCase(it->key, key)) {
            const std::string keyText = encodeIniKey(it->key);
            *it = parseLine(keyText + "=" + std::string(encodedValue), it->section);
            return;
        }
    }
    const size_t at = insertionPointOf(section);
    lines_.insert(lines_.begin() + at,
                  parseLine(encodeIniKey(key) + "=" + std::string(encodedValue), std::string(section)));
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    const size_t before = lines_.size();
    std::erase_if(lines_, [&](const Line& line) {
        return line.isEntry && equalsIgnoringCase(line.section, section) && equalsIgnoringCase(line.key, key);
    });
    return lines_.size() != before;
}

void IniDocument::removeSectionTree(std::string_view section) {
    std::erase_if(lines_, [&](const Line& line) {
        return (line.isHeader || line.isEntry) && isInTree(line.section, section);
    });
}

std::string IniDocument::text() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += '\n';
    }
    return out;
}

}  // namespace kvos
