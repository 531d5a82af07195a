// One value of a registry key, cached: converts between text, 32-bit numbers,
// booleans, byte blocks and string lists, and writes itself back to its key
// when assigned.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/common/registry/registry_types.h"

class CRegistry;

class CRegEntry {
public:
    explicit CRegEntry(CRegistry* owner);
    virtual ~CRegEntry();
    CRegEntry(const CRegEntry&) = delete;
    CRegEntry& operator=(const CRegEntry&) = delete;

    CRegEntry& SetString(const char* text);
    CRegEntry& SetDWORD(uint32_t value);
    CRegEntry& SetBool(bool value);
    CRegEntry& Assign(const CRegEntry& other);

    // Valid until the entry changes; always ends in NUL.
    const char* ToText();
    uint32_t ToDWORD();
    bool ToBool();
    // Copies the text into buffer, cut to size - 1 bytes and always ended.
    void CopyText(char* buffer, size_t size);

    bool IsStored() const { return stored_; }
    bool IsBinary() const { return type_ == REG_BINARY; }
    bool IsMultiString() const { return type_ == REG_MULTI_SZ; }
    uint32_t Type() const { return type_; }
    const char* Name() const { return name_ ? name_->c_str() : nullptr; }
    CRegistry* Owner() const { return owner_; }

    void SetBytes(const unsigned char* data, size_t length);
    void GetBytes(unsigned char* buffer, size_t length);
    size_t ByteCount();

    void SetStringList(const char* list, size_t length, bool internal = false);
    char* GetStringList(char* buffer, size_t length);
    size_t StringListLength(bool internal = false);
    size_t StringCount();
    std::string GetStringAt(size_t index);
    void SetStringAt(size_t index, const char* text);
    void DeleteStringAt(size_t index);

    bool DeleteValue();

private:
    friend class CRegistry;
    void SetName(const char* name);
    char* TextBuffer();
    bool Writable();
    void ReloadFirst();
    void WriteStrings();
    void CloseAfterWrite();

    std::unique_ptr<std::string> name_;
    uint32_t type_ = REG_NONE;
    CRegistry* owner_;
    bool convertable_ = true;
    bool stored_ = false;
    uint32_t dword_ = 0;
    std::unique_ptr<char[]> text_;
    std::vector<unsigned char> bytes_;
    std::vector<std::string> vMultiString;
};
