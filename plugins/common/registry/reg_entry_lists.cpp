// String lists of a registry entry: texts each ended by a NUL, the list
// ended by a further NUL.
#include <cstring>

#include "plugins/common/registry/reg_entry.h"
#include "plugins/common/registry/registry.h"
#include "plugins/common/registry/registry_checks.h"

void CRegEntry::SetStringList(const char* list, size_t length, bool internal) {
    // With internal set, vMultiString is already up to date and list and length are ignored; just
    // the write and the stored mark remain.
    if (!internal) {
        type_ = REG_MULTI_SZ;
        vMultiString.clear();
        if (list && length > 2) {
            // Leaves the list's closing NUL out of the scan. "ab", NUL, "c", NUL, NUL has length 6
            // and count 5, giving "ab" from 0 to 2 and "c" from 3 to 4.
            size_t count = list[length - 1] == '\0' ? length - 1 : length;
            size_t start = 0;
            while (start < count) {
                const void* end = std::memchr(list + start, '\0', count - start);
                // A tail without its own NUL is dropped, so length has to include both closing
                // NULs.
                if (!end) break;
                const size_t stop = size_t(static_cast<const char*>(end) - list);
                vMultiString.emplace_back(list + start, stop - start);
                start = stop + 1;
            }
        }
    }
    if (Writable()) regWritten(owner_->hKey->setList(*name_, vMultiString), *name_);
    CloseAfterWrite();
    stored_ = true;
}

char* CRegEntry::GetStringList(char* buffer, size_t length) {
    if (!buffer || length == 0) return buffer;
    buffer[0] = '\0';
    if (!IsMultiString()) return buffer;
    ReloadFirst();
    // The last byte is kept for the closing NUL: a list that does not fit is cut.
    const size_t limit = length - 1;
    size_t pos = 0;
    for (const std::string& text : vMultiString) {
        // The index runs one past the text to copy its NUL as well. For "ab" and "c" with length
        // 5, limit is 4: a, b, NUL and c are copied, and the NUL at 4 ends the buffer.
        for (size_t i = 0; i <= text.size() && pos < limit; ++i) buffer[pos++] = i < text.size() ? text[i] : '\0';
    }
    buffer[pos < limit ? pos : limit] = '\0';
    return buffer;
}

size_t CRegEntry::StringListLength(bool internal) {
    if (!internal) ReloadFirst();
    if (vMultiString.empty()) return 0;
    // Counts the closing NUL first: "ab" and "c" give 1 + 3 + 2 = 6, while an empty list has
    // answered 0 above.
    size_t length = 1;
    for (const std::string& text : vMultiString) length += text.size() + 1;
    return length;
}

size_t CRegEntry::StringCount() {
    ReloadFirst();
    return vMultiString.size();
}

std::string CRegEntry::GetStringAt(size_t index) {
    if (!REG_REQUIRE(IsMultiString())) return {};
    ReloadFirst();
    // Checked after the reload, which may have changed the number of strings.
    if (!REG_REQUIRE(index < vMultiString.size())) return {};
    return vMultiString[index];
}

// Writes the changed strings without a reload replacing them first.
void CRegEntry::WriteStrings() {
    // SetStringAt does not test the type, so an entry of another type becomes a list here.
    type_ = REG_MULTI_SZ;
    SetStringList(nullptr, StringListLength(true), true);
}

void CRegEntry::SetStringAt(size_t index, const char* text) {
    ReloadFirst();
    if (!REG_REQUIRE(index <= vMultiString.size())) return;
    const std::string value = text ? std::string(text, strnlen(text, _MAX_REG_VALUE - 1)) : std::string();
    // An index equal to the count appends: with two strings, 2 adds a third and 3 is refused.
    if (index == vMultiString.size()) vMultiString.push_back(value);
    else vMultiString[index] = value;
    WriteStrings();
}

void CRegEntry::DeleteStringAt(size_t index) {
    ReloadFirst();
    if (!REG_REQUIRE(index < vMultiString.size())) return;
    // Later strings move down by one, so when deleting several, start from the highest index.
    vMultiString.erase(vMultiString.begin() + long(index));
    WriteStrings();
}
