// kvcut's command line: what the user asked for, and the help text.
#pragma once
#include <string>

namespace kvcut {

struct Options {
    std::string picture, trimap, outPrefix;
    bool quick = false, lower = false, recover = false;
    bool verbose = false;   // engine trace and library warnings on failure
    bool progress = false;  // progress even when stderr is not a terminal
    bool help = false;
};

// Parses argv; on a usage fault returns false with `error` set.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

const char* helpText();

}  // namespace kvcut
