// hostsim: runs a script of host actions (see script.h) from a file named on
// the command line, or from standard input.
#include <fstream>
#include <iostream>

#include "tools/hostsim/script.h"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && std::string(argv[1]) == "--help")) {
        std::cerr << "usage: hostsim [SCRIPT]   (the script's commands are listed in tools/hostsim/script.h)\n";
        return 2;
    }
    hostsim::Host host;
    if (argc == 2) {
        std::ifstream script(argv[1]);
        if (!script) {
            std::cerr << "hostsim: cannot read " << argv[1] << "\n";
            return 2;
        }
        return hostsim::runScript(host, script, std::cout, std::cerr) ? 0 : 1;
    }
    return hostsim::runScript(host, std::cin, std::cout, std::cerr) ? 0 : 1;
}
