// Where the editor program lives: the "Path" value of its App Paths key,
// else the folder this plug-in is installed in.
#pragma once
#include <string>

struct EditorLocation {
    std::string folder;
    std::string program;
};

EditorLocation FindEditor();
