// Writes the outputs whole or not at all: each goes to a temporary name in
// its own folder first and is renamed only when every one was written.
#pragma once
#include <string>
#include <vector>

namespace kvcut {

struct OutputFile {
    std::string path;
    std::vector<unsigned char> bytes;
};

// On failure returns false with `error` naming the file that failed; no
// temporary file is left behind.
bool writeAllOrNothing(const std::vector<OutputFile>& files, std::string& error);

}  // namespace kvcut
