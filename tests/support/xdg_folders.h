#pragma once
// Temporary XDG folders, so a test reads and writes only files of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace Lumoba::Testing {

// Makes a fresh private folder `<prefix>-XXXXXX` under the system's temporary folder
// with data/ and config/ in it, and points XDG_DATA_HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR there, and XDG_CACHE_HOME to its cache/ (made on first use).
// Returns the folder, or an empty path if none could be made.
std::filesystem::path UseTemporaryXdgFolders(std::string_view prefix);

// A fixture with temporary XDG folders of its own for each test, removed afterwards.
class TempXdgFolder : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path File(const std::string& name) const { return root_ / name; }
    static void WriteFile(const std::filesystem::path& path, const std::string& content);
    static std::string ReadFile(const std::filesystem::path& path);

    std::filesystem::path root_;
};

}  // namespace Lumoba::Testing
