/*
 * Translates between the escaped spelling of an INI file and decoded values and names. For
 * reading, splitItems turns a raw value into items of code points, and decodeIniValue chooses
 * list, byte array, unread type or text from the number of items and a leading '@'. For writing,
 * text is marked, escaped and then quoted if the reader would otherwise change it. Keys have a
 * separate percent notation without quotes.
 */
#include "platform/os/settings/ini_value_codec.h"

#include <cstdint>

namespace kvos {
namespace {

constexpr std::string_view kByteArrayPrefix = "@ByteArray(";

// Example: 0xE9 becomes the bytes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// One code point from UTF-8 at pos; a byte that starts no valid sequence
// stands for itself (Latin-1), as single-byte texts of the plug-ins do.
uint32_t nextCodePoint(std::string_view s, size_t& pos) {
    const auto b0 = uint8_t(s[pos]);
    const int extra = b0 >= 0xF0 && b0 < 0xF5 ? 3 : b0 >= 0xE0 && b0 < 0xF0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : 0;
    // Continuation bytes and impossible lead bytes have extra == 0. A sequence cut off by the end
    // of the text is also taken one byte at a time.
    if (extra == 0 || pos + extra >= s.size()) {
        ++pos;
        return b0;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes.
    uint32_t cp = b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto b = uint8_t(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the bytes after it are examined on their own.
            ++pos;
            return b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

bool isHexDigit(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Valid for hex digits only, so callers test with isHexDigit first. Setting bit 0x20 folds upper
// case to lower: 'B' gives 11.
int hexValue(uint32_t c) { return c <= '9' ? int(c - '0') : (c | 0x20) - 'a' + 10; }

uint32_t namedEscape(uint32_t c) {
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return c;  // '"', '\'', '?', '\\' and anything unknown stand for themselves
    }
}

using CodePoints = std::vector<uint32_t>;

// Splits a raw value into its comma-separated items, unquoting and
// unescaping; a ';' outside quotes starts a comment.
std::vector<CodePoints> splitItems(std::string_view raw) {
    // Starts with one item, so an empty value yields one empty item and callers may use front().
    std::vector<CodePoints> items(1);
    size_t keep = 0;  // length of the current item up to its last kept character
    bool quoted = false;
    bool skippingSpace = true;
    size_t pos = 0;
    while (pos < raw.size()) {
        uint32_t c = nextCodePoint(raw, pos);
        CodePoints& item = items.back();
        // Blanks are skipped only before an item's first character; later ones are stored and cut
        // off by keep if they turn out to be trailing.
        if (!quoted && skippingSpace && (c == ' ' || c == '\t')) continue;
        skippingSpace = false;
        if (c == '"') {
            quoted = !quoted;
            // Blanks in front of a quote are kept: a "b" is read as the text a b. Quotes may open
            // and close anywhere in an item and are not stored themselves.
            keep = item.size();
            continue;
        }
        if (!quoted && c == ';') break;
        if (!quoted && c == ',') {
            // For a b  ,c the item holds five characters at the comma and keep is 3, so the two
            // trailing blanks go.
            item.resize(keep);
            items.emplace_back();
            keep = 0;
            skippingSpace = true;
            continue;
        }
        // Escapes work inside and outside quotes, and their result is kept even if it is a blank.
        // A backslash at the very end stands for itself.
        if (c == '\\' && pos < raw.size()) {
            uint32_t e = nextCodePoint(raw, pos);
            if (e == 'x') {
                // The escape takes as many hex digits as follow, without a limit; escapeCodePoint
                // has to allow for that when it writes.
                uint32_t v = 0;
                while (pos < raw.size() && isHexDigit(uint8_t(raw[pos]))) v = v * 16 + hexValue(uint8_t(raw[pos++]));
                c = v;
            } else if (e >= '0' && e <= '7') {
                // At most three octal digits are read: \101 gives (1 * 8 + 0) * 8 + 1 = 65, the
                // letter A.
                uint32_t v = e - '0';
                for (int i = 0; i < 2 && pos < raw.size() && raw[pos] >= '0' && raw[pos] <= '7'; ++i)
                    v = v * 8 + uint32_t(raw[pos++] - '0');
                c = v;
            } else {
                c = namedEscape(e);
            }
            item.push_back(c);
            keep = item.size();
            continue;
        }
        item.push_back(c);
        if (quoted || (c != ' ' && c != '\t')) keep = item.size();
    }
    items.back().resize(keep);
    return items;
}

std::string toUtf8(const CodePoints& cps, size_t from = 0, size_t to = std::string::npos) {
    std::string out;
    to = std::min(to, cps.size());
    for (size_t i = from; i < to; ++i) appendUtf8(out, cps[i]);
    return out;
}

bool startsWith(const CodePoints& cps, std::string_view prefix) {
    if (cps.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (cps[i] != uint8_t(prefix[i])) return false;
    return true;
}

// A text item with Qt's '@' marking: "@@" stands for a leading '@'.
std::string plainItem(const CodePoints& item) {
    // Starts at index 1 to drop the extra mark, so "@@home" reads as "@home".
    if (startsWith(item, "@@")) return toUtf8(item, 1);
    return toUtf8(item);
}

// escapeNextDigit carries state from one character to the next and must start false for each text.
// Code point 1 followed by the letter a is written \x1\x61, because \x1a would be read back as the
// single code point 26.
void escapeCodePoint(std::string& out, uint32_t c, bool& escapeNextDigit) {
    const bool digitAfterEscape = escapeNextDigit && isHexDigit(c);
    escapeNextDigit = false;
    static const char* const kHex = "0123456789abcdef";
    auto hexEscape = [&](uint32_t v) {
        out += "\\x";
        std::string digits;
        do {
            digits.insert(digits.begin(), kHex[v & 0xF]);
            v >>= 4;
        } while (v);
        out += digits;
        escapeNextDigit = true;
    };
    if (digitAfterEscape) {
        hexEscape(c);
        return;
    }
    switch (c) {
    case 0:
        out += "\\0";
        // The reader would take an octal digit after \0 into the same escape, so following digits
        // are escaped here too.
        escapeNextDigit = true;
        return;
    case 7: out += "\\a"; return;
    case 8: out += "\\b"; return;
    case 9: out += "\\t"; return;
    case 10: out += "\\n"; return;
    case 11: out += "\\v"; return;
    case 12: out += "\\f"; return;
    case 13: out += "\\r"; return;
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        hexEscape(c);
        return;
    }
    appendUtf8(out, c);
}

// Looks at the text before escaping. Outside quotes the reader drops outer blanks, splits at ','
// and stops at ';', so such texts would not come back whole.
bool needsQuotes(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t') return true;
    return text.find_first_of(",;=") != std::string_view::npos;
}

std::string escapeCodePoints(const CodePoints& cps) {
    std::string body;
    bool escapeNextDigit = false;
    for (uint32_t c : cps) escapeCodePoint(body, c, escapeNextDigit);
    return body;
}

std::string quoteIfNeeded(const std::string& plain, std::string escaped) {
    return needsQuotes(plain) ? "\"" + escaped + "\"" : escaped;
}

CodePoints codePointsOf(std::string_view text) {
    CodePoints cps;
    size_t pos = 0;
    while (pos < text.size()) cps.push_back(nextCodePoint(text, pos));
    return cps;
}

std::string encodeItem(std::string_view text) {
    // Doubling a leading '@' keeps the text from being read as a typed value; plainItem takes the
    // extra one off again.
    std::string marked = (!text.empty() && text.front() == '@') ? "@" + std::string(text) : std::string(text);
    return quoteIfNeeded(marked, escapeCodePoints(codePointsOf(marked)));
}

}  // namespace

IniValue decodeIniValue(std::string_view raw) {
    std::vector<CodePoints> items = splitItems(raw);
    IniValue value;
    if (items.size() > 1) {
        value.kind = IniValue::Kind::List;
        // Inside a list only the "@@" mark is undone; an item with any other '@' prefix comes out
        // as text.
        for (const CodePoints& item : items) value.list.push_back(plainItem(item));
        return value;
    }
    const CodePoints& item = items.front();
    // This test must come before the one for a single '@', which would match byte arrays as well
    // and report them as Other.
    if (startsWith(item, kByteArrayPrefix) && !item.empty() && item.back() == ')') {
        value.kind = IniValue::Kind::Bytes;
        // Each code point gives one byte, and the loop stops before the closing parenthesis.
        for (size_t i = kByteArrayPrefix.size(); i + 1 < item.size(); ++i) value.bytes += char(item[i] & 0xFF);
        return value;
    }
    if (startsWith(item, "@") && !startsWith(item, "@@")) {
        value.kind = IniValue::Kind::Other;  // a typed Qt variant the plug-ins do not read
        return value;
    }
    value.text = plainItem(item);
    return value;
}

std::string encodeIniText(std::string_view text) { return encodeItem(text); }

std::string encodeIniList(const std::vector<std::string>& items) {
    // Read back, this has a single '@' in front and so becomes Kind::Other, not an empty list.
    if (items.empty()) return "@Invalid()";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // The reader skips the blank after the comma. A list of one item has no comma and is
        // therefore read back as a single value, not as Kind::List.
        if (i) out += ", ";
        out += encodeItem(items[i]);
    }
    return out;
}

std::string encodeIniBytes(std::string_view bytes) {
    CodePoints cps;
    for (char b : kByteArrayPrefix) cps.push_back(uint8_t(b));
    // Bytes are widened one at a time, not through codePointsOf, which would merge a valid UTF-8
    // sequence into one code point.
    for (char b : bytes) cps.push_back(uint8_t(b));
    cps.push_back(')');
    std::string body;
    bool escapeNextDigit = false;
    for (uint32_t c : cps) {
        if (c >= 0x80) {
            // Bytes above ASCII stay bytes: escape them rather than spell them as UTF-8.
            static const char* const kHex = "0123456789abcdef";
            body += "\\x";
            body += kHex[c >> 4];
            body += kHex[c & 0xF];
            // The same rule as in escapeCodePoint: a hex digit following this escape must itself
            // be escaped.
            escapeNextDigit = true;
            continue;
        }
        escapeCodePoint(body, c, escapeNextDigit);
    }
    std::string plain(kByteArrayPrefix);
    plain += bytes;
    plain += ')';
    return quoteIfNeeded(plain, body);
}

std::string decodeIniKey(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\') {
            out += '/';
        } else if (c == '%' && i + 2 < raw.size() && isHexDigit(uint8_t(raw[i + 1])) &&
                   isHexDigit(uint8_t(raw[i + 2]))) {
            // "%20" gives 2 * 16 + 0 = 32, a space. A '%' that starts neither of the two forms is
            // copied as it is.
            out += char(hexValue(uint8_t(raw[i + 1])) * 16 + hexValue(uint8_t(raw[i + 2])));
            i += 2;
        } else if (c == '%' && i + 5 < raw.size() && raw[i + 1] == 'U') {
            uint32_t cp = 0;
            bool ok = true;
            for (size_t k = i + 2; k < i + 6; ++k) {
                if (!isHexDigit(uint8_t(raw[k]))) ok = false;
                else cp = cp * 16 + hexValue(uint8_t(raw[k]));
            }
            if (!ok) {
                out += c;
                continue;
            }
            // "%U20AC" is appended as the UTF-8 bytes E2 82 AC; the loop's own step then passes
            // the last digit.
            appendUtf8(out, cp);
            i += 5;
        } else {
            out += c;
        }
    }
    return out;
}

std::string encodeIniKey(std::string_view key) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    size_t pos = 0;
    while (pos < key.size()) {
        const uint32_t c = nextCodePoint(key, pos);
        // '%' is not in this set, so it is written as %25 and cannot be mistaken for the start of
        // an escape.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (plain) {
            out += char(c);
        } else if (c == '/') {
            // The group separator is stored as a backslash, which decodeIniKey turns back into
            // '/'.
            out += '\\';
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        }
    }
    return out;
}

}  // namespace kvos
