// A fresh folder per test, with the user's folders pointed into it, so tests
// that ctest runs side by side never share a settings file or a trace.
#pragma once
#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The settings file of the editor's key under this folder's config home.
    std::string settingsFile() const { return path_ + "/config/MorvaneLabs/morvanevarnel4.conf"; }

private:
    std::string path_;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);
