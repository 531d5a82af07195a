/*
 * Creates a uniquely named folder and redirects the process's config, documents, home and temp
 * variables into it, so it has to be built before the code under test looks them up. Destruction
 * removes the folder but leaves the variables set.
 */
#include "tests/plugins/support/scratch_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchFolder::ScratchFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/kvplugintest.XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path_ = pattern;
    std::filesystem::create_directories(path_ + "/config");
    std::filesystem::create_directories(path_ + "/documents");
    setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (path_ + "/documents").c_str(), 1);
    setenv("HOME", path_.c_str(), 1);
    setenv("TMP", path_.c_str(), 1);  // shared-memory segments stay inside the scratch folder
}

ScratchFolder::~ScratchFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A missing file reads as an empty string, just like an empty one.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeWholeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
