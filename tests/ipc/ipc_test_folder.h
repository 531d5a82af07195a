// Every test gets its own temporary folder as TMP and a fixed user name, so
// its segments never meet those of another test or of a real run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

class IpcTestFolder : public ::testing::Test {
protected:
    static constexpr const char* kUser = "ipctester";

    // Saves the variables before changing them. A derived fixture with its own SetUp must call
    // this one first, because the paths below depend on tmp_.
    void SetUp() override {
        for (const char* name : kTouchedVariables)
            saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six X in place, so after the call the pattern holds the real folder
        // name.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvipc_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tmp_ = pattern;
        setenv("TMP", tmp_.c_str(), 1);
        setenv("USERNAME", kUser, 1);
    }

    void TearDown() override {
        // An empty saved value stands for a variable that is to be unset.
        for (const auto& [name, value] : saved_) value.empty() ? unsetenv(name) : setenv(name, value.c_str(), 1);
        // With an error code passed, a failed removal does not throw out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(tmp_, ignored);
    }

    std::string root() const { return tmp_ + "/boost_interprocess_" + kUser; }
    std::string segmentFolder() const { return root() + "/Morvane_IPC"; }
    std::string segmentFile(const std::string& name) const { return segmentFolder() + "/" + name; }

    // A file that cannot be opened gives an empty vector, so callers check the size before they
    // index.
    static std::vector<unsigned char> fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string tmp_;

private:
    static constexpr const char* kTouchedVariables[] = {"TMP", "TMPDIR", "USERNAME", "USER"};
    std::vector<std::pair<const char*, std::string>> saved_;
};
