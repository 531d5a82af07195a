/*
 * Maps a registry-style path to one INI file and a group inside it, then carries out each key
 * operation on that file. An opened key holds only the file path and the group, not the contents,
 * so each read parses the file again and sees what other processes wrote meanwhile. The setters
 * encode their value and pass through one shared locked edit. The machine folder override is
 * consulted only while a key is being opened; keys opened earlier keep their file.
 */
#include "platform/os/settings/registry_key.h"

#include "platform/os/settings/ini_document.h"
#include "platform/os/settings/ini_value_codec.h"
#include "platform/os/settings/settings_file.h"
#include "platform/os/user_folders.h"

#include <unistd.h>

namespace kvos {
namespace {

constexpr std::string_view kSoftwarePart = "Software";
constexpr std::string_view kAppPathsPart = "App Paths";
constexpr std::string_view kAppPathsFile = "app-paths.conf";
constexpr std::string_view kMachineFile = "machine-settings.conf";
constexpr std::string_view kUserFileSuffix = ".conf";

// Built on first use, so it can be set during static initialisation. Empty means the module's
// folder is used.
std::string& machineFolderOverride() {
    static std::string folder;
    return folder;
}

// Empty parts are dropped, so leading, trailing and doubled separators don't matter:
// "\Software\\Org\" gives "Software" and "Org". After the last part start becomes size + 1, which
// ends the loop.
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string joinGroup(const std::vector<std::string>& parts, size_t from) {
    std::string group;
    for (size_t i = from; i < parts.size(); ++i) {
        if (!group.empty()) group += '/';
        group += parts[i];
    }
    return group;
}

// Applied to parts that become a folder and a file name: ".." would climb out of the config
// folder, and a '/' would add a level.
bool isSafeFileName(const std::string& part) {
    return part != "." && part != ".." && part.find('/') == std::string::npos;
}

struct Location {
    std::string file;
    std::string group;
};

// "Software\Org\App\A\B" gives Org/App.conf and the group "A/B". With exactly three parts the
// group is empty, meaning the file's root group.
std::optional<Location> userLocation(const std::vector<std::string>& parts) {
    if (parts.size() < 3 || !equalsIgnoringCase(parts[0], kSoftwarePart)) return std::nullopt;
    if (!isSafeFileName(parts[1]) || !isSafeFileName(parts[2])) return std::nullopt;
    auto config = userConfigFolder();
    if (!config) return std::nullopt;
    return Location{*config + "/" + parts[1] + "/" + parts[2] + std::string(kUserFileSuffix), joinGroup(parts, 3)};
}

std::optional<Location> machineLocation(const std::vector<std::string>& parts) {
    std::string folder = machineFolderOverride();
    if (folder.empty()) {
        auto module = moduleFolder();
        if (!module) return std::nullopt;
        folder = *module;
    }
    // Stops before the last part, because "App Paths" needs a program name after it; a path ending
    // in "App Paths" becomes an ordinary machine group. Writing i + 1 < size also avoids the
    // unsigned wrap of size - 1 on an empty path.
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (equalsIgnoringCase(parts[i], kAppPathsPart))
            return Location{folder + "/" + std::string(kAppPathsFile), joinGroup(parts, i + 1)};
    if (parts.empty()) return std::nullopt;
    return Location{folder + "/" + std::string(kMachineFile), joinGroup(parts, 0)};
}

// The root group exists as soon as its file does. A named group must be found in the text, so an
// unreadable file counts as a missing key.
bool keyPresent(const Location& at) {
    if (!settingsFileExists(at.file)) return false;
    if (at.group.empty()) return true;
    auto text = readSettingsFile(at.file);
    return text && IniDocument(*text).hasSection(at.group);
}

}  // namespace

void setMachineSettingsFolder(const std::string& folder) { machineFolderOverride() = folder; }

std::unique_ptr<RegistryKey> RegistryKey::open(RegistryRoot root, std::string_view path, bool create) {
    const std::vector<std::string> parts = splitPath(path);
    const std::optional<Location> at = root == RegistryRoot::CurrentUser ? userLocation(parts) : machineLocation(parts);
    if (!at) return nullptr;
    if (!keyPresent(*at)) {
        if (!create) return nullptr;
        // The edit reads the file afresh under its lock, so it keeps what another process added
        // after the check above. For a root key this is what brings the file into being.
        const bool made = editSettingsFile(at->file, true, [&](IniDocument& document) {
            document.addSection(at->group);
            return true;
        });
        if (!made) return nullptr;
    }
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<RegistryKey>(new RegistryKey(at->file, at->group));
}

std::optional<std::vector<RegistryValue>> RegistryKey::values() const {
    auto text = readSettingsFile(file_);
    if (!text) return std::nullopt;
    std::vector<RegistryValue> out;
    for (const auto& [name, raw] : IniDocument(*text).entries(group_)) {
        const IniValue decoded = decodeIniValue(raw);
        RegistryValue value;
        value.name = name;
        switch (decoded.kind) {
        case IniValue::Kind::Text:
            value.type = RegistryValue::Type::Text;
            value.data = decoded.text;
            break;
        case IniValue::Kind::Bytes:
            value.type = RegistryValue::Type::Bytes;
            value.data = decoded.bytes;
            break;
        case IniValue::Kind::List:
            value.type = RegistryValue::Type::List;
            value.list = decoded.list;
            break;
        // This continues the for loop, not the switch: the value is left out of the result but
        // stays in the file.
        case IniValue::Kind::Other: continue;
        }
        out.push_back(std::move(value));
    }
    return out;
}

bool RegistryKey::setEncoded(std::string_view name, const std::string& encoded) {
    // With create set, a value can still be stored when the file was deleted after the key was
    // opened.
    return editSettingsFile(file_, true, [&](IniDocument& document) {
        document.set(group_, name, encoded);
        return true;
    });
}

bool RegistryKey::setText(std::string_view name, std::string_view text) {
    return setEncoded(name, encodeIniText(text));
}

bool RegistryKey::setBytes(std::string_view name, std::string_view bytes) {
    return setEncoded(name, encodeIniBytes(bytes));
}

bool RegistryKey::setList(std::string_view name, const std::vector<std::string>& items) {
    return setEncoded(name, encodeIniList(items));
}

bool RegistryKey::deleteValue(std::string_view name) {
    // The result of remove decides both outcomes: on false the file is not rewritten and the
    // caller gets false. A missing file is not created.
    return editSettingsFile(file_, false, [&](IniDocument& document) { return document.remove(group_, name); });
}

bool RegistryKey::hasSubKey(std::string_view name) const {
    auto text = readSettingsFile(file_);
    return text && IniDocument(*text).hasSubSection(group_, name);
}

bool RegistryKey::deleteTree() {
    // The root group is the whole file, so the file itself goes. One that is already gone counts
    // as deleted.
    if (group_.empty()) return unlink(file_.c_str()) == 0 || !settingsFileExists(file_);
    return editSettingsFile(file_, false, [&](IniDocument& document) {
        document.removeSectionTree(group_);
        return true;
    });
}

}  // namespace kvos
