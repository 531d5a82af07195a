// Whole-file reads and locked, atomic edits of an INI settings file.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/os/settings/ini_document.h"

namespace kvos {

bool settingsFileExists(const std::string& path);

// The file's text; nullopt when it cannot be read (a missing file included).
std::optional<std::string> readSettingsFile(const std::string& path);

// Under the lock file: reads the current file (empty when missing and create
// is set), lets change edit it and, when change returns true, writes it to a
// temporary file beside it and renames that over it. False when the lock,
// the read or the write failed, or when change declined.
bool editSettingsFile(const std::string& path, bool create, const std::function<bool(IniDocument&)>& change);

}  // namespace kvos
