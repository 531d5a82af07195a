/*
 * Keeps one value in memory and writes it through the owner's key as setters change it, while
 * readers convert from the field that the current type selects. The owner's flags steer both ways:
 * CREG_AUTOOPEN opens the key for one write and closes it after, and CREG_NOCACHE reloads the
 * owner's values before most reads. CREG_LOADING stops both, because LoadValues fills entries
 * through these same setters.
 */
#include "plugins/common/registry/reg_entry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/common/registry/registry.h"
#include "plugins/common/registry/registry_checks.h"

namespace {

// The text's leading decimal integer, as atoi reads it but without overflow.
long leadingInteger(const char* text) {
    // strtol leaves errno alone on success, so an older ERANGE would be taken for this call's.
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // The caller tests for zero alone, so a number too large for long may become 1 and still count
    // as true.
    return errno == ERANGE ? 1 : value;
}

// The text as an unsigned 32-bit number, its base from its prefix ("0x10" is
// 16, "010" is 8); out of range saturates and a minus sign wraps, as the
// 32-bit strtoul of the registry's own platform does.
uint32_t textToNumber(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // The sign is taken off by hand because strtoull would wrap "-2" in 64 bits, which the limit
    // below turns into 0xFFFFFFFF. Stripped, the magnitude 2 wraps in 32 bits to 0xFFFFFFFE.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, nullptr, 0);
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
}

}  // namespace

CRegEntry::CRegEntry(CRegistry* owner) : owner_(owner) { REG_REQUIRE(owner != nullptr); }

CRegEntry::~CRegEntry() = default;

void CRegEntry::SetName(const char* name) {
    // A name that does not fit with its NUL leaves name_ null; Entry then cannot find the entry
    // again and Writable refuses it.
    if (!REG_REQUIRE(std::strlen(name) + 1 <= size_t(_MAX_REG_VALUE))) return;
    name_ = std::make_unique<std::string>(name);
}

char* CRegEntry::TextBuffer() {
    if (!text_) {
        text_ = std::make_unique<char[]>(_MAX_REG_VALUE);
        text_[0] = '\0';
    }
    return text_.get();
}

// Has a side effect: under CREG_AUTOOPEN it opens the key with the set right, so setters follow it
// with CloseAfterWrite. During a load it is false, which keeps values just read from being written
// back.
bool CRegEntry::Writable() {
    if (!owner_ || (owner_->flags_ & CREG_LOADING) || !name_) return false;
    if (owner_->flags_ & CREG_AUTOOPEN) return owner_->EnsureOpen(KEY_SET_VALUE) && owner_->CanWriteValues();
    return owner_->CanWriteValues();
}

void CRegEntry::CloseAfterWrite() {
    if (owner_ && (owner_->flags_ & CREG_AUTOOPEN)) owner_->CloseIfAuto();
}

void CRegEntry::ReloadFirst() {
    if (!owner_ || !(owner_->flags_ & CREG_NOCACHE) || (owner_->flags_ & CREG_LOADING) || !name_) return;
    if (owner_->flags_ & CREG_AUTOOPEN) {
        // No close is needed here, as LoadValues closes an auto-opened key once the values are in.
        if (owner_->EnsureOpen(KEY_QUERY_VALUE)) owner_->LoadValues();
    } else if (owner_->IsOpen()) {
        owner_->LoadValues();
    }
}

CRegEntry& CRegEntry::SetString(const char* text) {
    // Null is stored as an empty text, and the key receives the same cut text that the cache
    // keeps.
    const char* value = text ? text : "";
    char* buffer = TextBuffer();
    type_ = REG_SZ;
    // A value longer than the buffer is cut there and always ended.
    const size_t length = strnlen(value, _MAX_REG_VALUE - 1);
    std::memcpy(buffer, value, length);
    buffer[length] = '\0';
    convertable_ = true;
    if (Writable()) regWritten(owner_->hKey->setText(*name_, std::string_view(buffer, length)), *name_);
    CloseAfterWrite();
    stored_ = true;
    return *this;
}

// The type does not survive a reload: 16 is written as "16", comes back as REG_SZ, and ToDWORD
// parses it to 16 again.
CRegEntry& CRegEntry::SetDWORD(uint32_t value) {
    type_ = REG_DWORD;
    dword_ = value;
    convertable_ = true;
    // The settings file keeps numbers as their decimal text, as the editor writes them.
    if (Writable()) regWritten(owner_->hKey->setText(*name_, std::to_string(value)), *name_);
    CloseAfterWrite();
    stored_ = true;
    return *this;
}

CRegEntry& CRegEntry::SetBool(bool value) { return SetString(value ? "1" : "0"); }

CRegEntry& CRegEntry::Assign(const CRegEntry& other) {
    if (&other == this) return *this;
    // An entry that has a name keeps it, so the other's value is then written under this entry's
    // own name.
    if (!name_ && other.name_) name_ = std::make_unique<std::string>(*other.name_);
    type_ = other.type_;
    switch (other.type_) {
    case REG_SZ: SetString(other.text_ ? other.text_.get() : ""); break;
    case REG_BINARY: {
        const std::vector<unsigned char> copy = other.bytes_;
        if (!copy.empty()) SetBytes(copy.data(), copy.size());
        break;
    }
    case REG_MULTI_SZ:
        vMultiString = other.vMultiString;
        WriteStrings();
        break;
    default: SetDWORD(other.dword_); break;
    }
    return *this;
}

const char* CRegEntry::ToText() {
    ReloadFirst();
    char* buffer = TextBuffer();
    if (!REG_REQUIRE(convertable_)) return buffer;
    switch (type_) {
    case REG_BINARY: {
        // The bytes are copied as they are, so a zero byte among them ends the text early for a
        // reader.
        const size_t count = std::min(bytes_.size(), size_t(_MAX_REG_VALUE - 1));
        if (count) std::memcpy(buffer, bytes_.data(), count);
        buffer[count] = '\0';
        break;
    }
    case REG_DWORD: std::snprintf(buffer, _MAX_REG_VALUE, "%lu", static_cast<unsigned long>(dword_)); break;
    case REG_MULTI_SZ: GetStringList(buffer, _MAX_REG_VALUE); break;
    // REG_SZ needs no conversion, since SetString filled this same buffer.
    default: break;
    }
    return buffer;
}

void CRegEntry::CopyText(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* text = ToText();
    const size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

uint32_t CRegEntry::ToDWORD() {
    ReloadFirst();
    if (!REG_REQUIRE(convertable_)) return 0;
    // Renders the bytes into the text buffer, so that they are parsed like a text.
    if (type_ == REG_BINARY) ToText();
    if (type_ == REG_SZ || type_ == REG_BINARY) return textToNumber(TextBuffer());
    return dword_;
}

bool CRegEntry::ToBool() {
    if (!REG_REQUIRE(convertable_)) return false;
    if (type_ == REG_BINARY) ToText();
    // Read as decimal, unlike in ToDWORD: "0x10" is 16 there but false here, because parsing stops
    // at the x after the 0. A text with no leading number is false too.
    if (type_ == REG_SZ || type_ == REG_BINARY) return leadingInteger(TextBuffer()) != 0;
    if (type_ == REG_DWORD) return dword_ != 0;
    return false;
}

void CRegEntry::SetBytes(const unsigned char* data, size_t length) {
    // An empty or null block leaves type, bytes and key untouched; Assign and LoadValues test for
    // emptiness before they call.
    if (!REG_REQUIRE(length) || !data) return;
    type_ = REG_BINARY;
    if (Writable())
        regWritten(owner_->hKey->setBytes(*name_, std::string_view(reinterpret_cast<const char*>(data), length)),
                   *name_);
    CloseAfterWrite();
    stored_ = true;
    bytes_.assign(data, data + length);
}

void CRegEntry::GetBytes(unsigned char* buffer, size_t length) {
    if (!REG_REQUIRE(IsBinary()) || !buffer) return;
    ReloadFirst();
    // A buffer longer than the value keeps its remaining bytes unchanged; ByteCount tells how many
    // are filled.
    const size_t count = std::min(length, bytes_.size());
    if (count) std::memcpy(buffer, bytes_.data(), count);
}

size_t CRegEntry::ByteCount() {
    if (!REG_REQUIRE(IsBinary())) return 0;
    ReloadFirst();
    return bytes_.size();
}

bool CRegEntry::DeleteValue() {
    // Cleared whatever the key answers, while the cached content and the entry itself stay, so
    // references to it remain valid.
    stored_ = false;
    if (!name_ || !owner_) return false;
    bool deleted = false;
    if ((owner_->flags_ & CREG_AUTOOPEN) ? owner_->EnsureOpen(KEY_SET_VALUE) : owner_->IsOpen()) {
        deleted = owner_->CanWriteValues() && owner_->hKey->deleteValue(*name_);
        CloseAfterWrite();
    }
    return deleted;
}
