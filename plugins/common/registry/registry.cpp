/*
 * Opens a key, caches its values as entries and finds them by name without regard to case. OpenKey
 * remembers path and root, from which EnsureOpen reopens the key on demand under CREG_AUTOOPEN
 * until CloseIfAuto ends that span. LoadValues passes what it reads through the entries' own
 * setters. Closing the key leaves the entries in place; they go when another path is opened or the
 * registry is destroyed.
 */
#include "plugins/common/registry/registry.h"

#include <cstring>

#include "plugins/common/registry/registry_checks.h"

namespace {

// Anything but HKEY_LOCAL_MACHINE maps to the current user, so OpenKey has validRoot reject other
// roots first.
kvos::RegistryRoot rootOf(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? kvos::RegistryRoot::LocalMachine : kvos::RegistryRoot::CurrentUser;
}

bool validRoot(HKEY root) { return root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE; }

// Joined list bytes of a loaded value: each text and its NUL, then a NUL.
std::string joinedList(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) {
        joined += item;
        joined += '\0';
    }
    joined += '\0';
    return joined;
}

// Counts terminators as the loaded form needs them: the text "abc" takes 4, three bytes take 3,
// and the list "ab", "c" takes 6.
size_t storedSize(const kvos::RegistryValue& value) {
    switch (value.type) {
    case kvos::RegistryValue::Type::Text: return value.data.size() + 1;
    case kvos::RegistryValue::Type::Bytes: return value.data.size();
    case kvos::RegistryValue::Type::List: return joinedList(value.list).size();
    }
    return 0;
}

}  // namespace

CRegistry::CRegistry(int flags) : flags_(flags) {}

CRegistry::~CRegistry() {
    CloseKey();
    ForgetEntries();
}

void CRegistry::ForgetEntries() { entries_.clear(); }

bool CRegistry::OpenKey(const char* path, HKEY root, REGSAM access, bool internal) {
    if (!path || !validRoot(root)) return false;
    // An internal open must leave _lpszSubKey alone, since EnsureOpen passes that string's own
    // characters as path.
    if (!internal) {
        if (_lpszSubKey && strcasecmp(_lpszSubKey->c_str(), path) != 0) {
            // Ends references obtained from Entry; reopening the same path keeps them and
            // refreshes their values.
            ForgetEntries();
            _lpszSubKey.reset();
        }
        if (!_lpszSubKey) _lpszSubKey = std::make_unique<std::string>(path);
        hPrimaryKey = root;
    }
    CloseKey();
    // Under CREG_AUTOOPEN the caller's access is replaced: this open serves to load the values,
    // and a later write reopens with the set right.
    if ((flags_ & CREG_AUTOOPEN) && !internal) access = KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY;
    else if (flags_ & CREG_CREATE) access |= KEY_CREATE_SUB_KEY;
    hKey = kvos::RegistryKey::open(rootOf(root), path, (flags_ & CREG_CREATE) != 0);
    if (!hKey) return false;
    // The mask is not handed to the open call but kept here, where LoadValues tests it.
    keyAccess_ = access;
    if (internal) return true;
    return LoadValues();
}

bool CRegistry::EnsureOpen(REGSAM access) {
    if (!REG_REQUIRE(_lpszSubKey != nullptr)) return false;
    // A key already open is accepted with whatever access it has, and without CREG_AUTOOPEN the
    // result is true even when it is closed, so callers check the key themselves.
    if ((flags_ & CREG_AUTOOPEN) && !hKey) return OpenKey(_lpszSubKey->c_str(), hPrimaryKey, access, true);
    return true;
}

void CRegistry::CloseIfAuto() {
    if (flags_ & CREG_AUTOOPEN) CloseKey();
}

void CRegistry::CloseKey() {
    hKey.reset();
    keyAccess_ = 0;
}

bool CRegistry::LoadValues() {
    if ((flags_ & CREG_AUTOOPEN) && !EnsureOpen(KEY_QUERY_VALUE)) return false;
    if (!hKey || !(keyAccess_ & KEY_QUERY_VALUE)) return false;
    auto values = hKey->values();
    if (!values) return false;
    const int saved = flags_;
    // CREG_LOADING stops the setters from writing back, and dropping CREG_AUTOOPEN stops their
    // CloseAfterWrite from closing the key in mid-load.
    flags_ = (flags_ & ~(CREG_AUTOOPEN | CREG_LOADING)) | CREG_LOADING;
    entries_.reserve(entries_.size() + values->size());
    for (const kvos::RegistryValue& value : *values) {
        // Names and values that do not fit the loading buffers are skipped.
        if (value.name.size() > size_t(kMaxLoadedNameLength) || storedSize(value) > size_t(_MAX_REG_VALUE)) continue;
        CRegEntry& entry = Entry(value.name.c_str());
        switch (value.type) {
        case kvos::RegistryValue::Type::Text: entry.SetString(value.data.c_str()); break;
        case kvos::RegistryValue::Type::Bytes:
            if (!value.data.empty())
                entry.SetBytes(reinterpret_cast<const unsigned char*>(value.data.data()), value.data.size());
            break;
        case kvos::RegistryValue::Type::List: {
            const std::string joined = joinedList(value.list);
            entry.SetStringList(joined.data(), joined.size());
            break;
        }
        }
    }
    // Restored before CloseIfAuto, which would otherwise miss CREG_AUTOOPEN and leave the key
    // open.
    flags_ = saved;
    CloseIfAuto();
    return true;
}

CRegEntry& CRegistry::Entry(const char* name) {
    // Null and "" mean the same entry.
    const char* wanted = name ? name : "";
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if ((*it)->Name() && strcasecmp((*it)->Name(), wanted) == 0) return **it;
    // Entries are held by pointer, so references given out earlier survive growth of the list. The
    // new entry is not marked stored, and nothing is written to the key until it is set.
    entries_.push_back(std::make_unique<CRegEntry>(this));
    CRegEntry& entry = *entries_.back();
    entry.SetName(wanted);
    return entry;
}

bool CRegistry::KeyPresent(const char* path, HKEY root) {
    CRegistry probe(0);
    // With no flags and an internal open, the probe neither asks for creation nor loads values,
    // and its key closes on return.
    return probe.OpenKey(path, root, KEY_QUERY_VALUE, true);
}

bool CRegistry::SubKeyPresent(const char* name) {
    if ((flags_ & CREG_AUTOOPEN) && !EnsureOpen(KEY_QUERY_VALUE)) return false;
    if (!REG_REQUIRE(hKey != nullptr)) return false;
    const bool present = name && hKey->hasSubKey(name);
    CloseIfAuto();
    return present;
}

bool CRegistry::DeleteKeyTree() {
    if (!REG_REQUIRE(hPrimaryKey != 0)) return false;
    // An empty path is refused, as it would name the root itself.
    if (!_lpszSubKey || _lpszSubKey->empty()) return false;
    auto key = kvos::RegistryKey::open(rootOf(hPrimaryKey), *_lpszSubKey, false);
    const bool deleted = key && key->deleteTree();
    // The deletion uses a key object of its own, so it also works while this registry is closed;
    // its own key is closed because the tree may be gone.
    CloseKey();
    return deleted;
}
