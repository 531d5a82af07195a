// Registry keys over INI files. A user key "Software\<Org>\<App>[\<Group>...]"
// is the file <config>/<Org>/<App>.conf (the file the editor's QSettings
// writes), its root group or the named group. A machine key
// "...\App Paths\<program>" is the group <program> of the file "app-paths.conf"
// beside the installed plug-ins; other machine keys are groups of
// "machine-settings.conf" there.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvos {

enum class RegistryRoot { CurrentUser, LocalMachine };

struct RegistryValue {
    enum class Type { Text, Bytes, List };
    std::string name;
    Type type = Type::Text;
    std::string data;               // Text or Bytes
    std::vector<std::string> list;  // List
};

class RegistryKey {
public:
    // Null when the path names no key, or the key is missing and create is false.
    static std::unique_ptr<RegistryKey> open(RegistryRoot root, std::string_view path, bool create);

    // Every value of the key in file order; nullopt when the file cannot be read.
    std::optional<std::vector<RegistryValue>> values() const;

    bool setText(std::string_view name, std::string_view text);
    bool setBytes(std::string_view name, std::string_view bytes);
    bool setList(std::string_view name, const std::vector<std::string>& items);
    bool deleteValue(std::string_view name);
    bool hasSubKey(std::string_view name) const;
    // Removes the key, its values and every key below it.
    bool deleteTree();

    const std::string& filePath() const { return file_; }
    const std::string& group() const { return group_; }

private:
    RegistryKey(std::string file, std::string group) : file_(std::move(file)), group_(std::move(group)) {}
    bool setEncoded(std::string_view name, const std::string& encoded);

    std::string file_;
    std::string group_;
};

// Where machine keys live instead of beside the module (tests; empty: beside it).
void setMachineSettingsFolder(const std::string& folder);

}  // namespace kvos
