// Folders of the user and of the running module, as the plug-ins and the
// editor find them on Linux.
#pragma once
#include <optional>
#include <string>

namespace kvos {

// $XDG_CONFIG_HOME, else ~/.config: where Qt keeps the editor's settings.
std::optional<std::string> userConfigFolder();

// The user's documents folder: $XDG_DOCUMENTS_DIR, else the one named in
// user-dirs.dirs, else ~/Documents when it exists, else the home folder.
std::optional<std::string> userDocumentsFolder();

// The folder of the shared object (or program) this code is linked into.
std::optional<std::string> moduleFolder();

// Creates a folder and its parents (mode for the ones it creates).
bool makeFolders(const std::string& path, unsigned mode = 0755);

}  // namespace kvos
