// One registry key of the settings store and a cache of its values. Typical
// use is one short-lived object per access: open, one Entry, destroy.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/os/settings/registry_key.h"
#include "plugins/common/registry/reg_entry.h"
#include "plugins/common/registry/registry_types.h"

class CRegistry {
public:
    explicit CRegistry(int flags = 0);
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    bool OpenKey(const char* path, HKEY root, REGSAM access, bool internal = false);
    bool EnsureOpen(REGSAM access);
    void CloseIfAuto();
    void CloseKey();
    bool LoadValues();

    // The entry of that name (letter case ignored), created when missing.
    CRegEntry& Entry(const char* name);
    CRegEntry& operator[](const char* name) { return Entry(name); }

    static bool KeyPresent(const char* path, HKEY root);
    bool SubKeyPresent(const char* name);
    bool DeleteKeyTree();

    int Flags() const { return flags_; }
    void SetFlags(int flags) { flags_ = flags; }
    bool IsOpen() const { return hKey != nullptr; }
    size_t Count() const { return entries_.size(); }

private:
    friend class CRegEntry;
    bool CanWriteValues() const { return hKey && (keyAccess_ & KEY_SET_VALUE); }
    void ForgetEntries();

    std::unique_ptr<kvos::RegistryKey> hKey;
    REGSAM keyAccess_ = 0;
    int flags_;
    HKEY hPrimaryKey = 0;
    std::unique_ptr<std::string> _lpszSubKey;
    std::vector<std::unique_ptr<CRegEntry>> entries_;
};
