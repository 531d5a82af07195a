// Writes the outputs whole or not at all: each goes to a temporary name in
// its own folder first and is renamed only when every one was written. When
// nothing is written, every output's place holds what it held before (an
// earlier result stays).
#pragma once
#include <string>
#include <vector>

namespace kvcut {

struct OutputFile {
    std::string path;
    std::vector<unsigned char> bytes;
};

// On failure returns false with `error` naming the file that failed; no
// temporary file is left behind and earlier files are as they were.
bool writeAllOrNothing(const std::vector<OutputFile>& files, std::string& error);

}  // namespace kvcut
