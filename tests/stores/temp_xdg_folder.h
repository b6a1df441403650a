/*
 * Gives each test its own empty folder tree: SetUp creates a unique folder with mkdtemp, points
 * both XDG variables at subfolders inside it, and creates those subfolders. TearDown deletes the
 * whole tree. The byte-exact WriteFile/ReadFile helpers let tests place or inspect store files
 * directly.
 */
#pragma once
// A fresh temporary folder used as XDG_DATA_HOME and XDG_CONFIG_HOME for one test,
// removed afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Lumoba::Testing {

class TempXdgFolder : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in the template in place, so after the call tmpl holds the path
    // of the folder it actually created.
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "lumoba-stores-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "config");
    }
    // The error_code overload keeps a failed removal from throwing during teardown.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path File(const std::string& name) const { return root_ / name; }

    // The parent folders are created first, so a test can write a store file before any store has
    // made the folder. Binary mode with truncation makes the file hold exactly the given bytes.
    static void WriteFile(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    // Reads the whole file byte for byte. A file that cannot be opened yields an empty string
    // instead of an error.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Set by SetUp to the newly created temporary folder, and deleted in TearDown.
    std::filesystem::path root_;
};

}  // namespace Lumoba::Testing
