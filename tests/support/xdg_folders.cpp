#include "tests/support/xdg_folders.h"

#include <glib.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace Lumoba::Testing {

namespace fs = std::filesystem;

fs::path UseTemporaryXdgFolders(std::string_view prefix) {
    std::string tmpl = (fs::path(g_get_tmp_dir()) / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    const fs::path root = tmpl;
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    // A test that does not start a service of its own must not reach one that happens
    // to run on the default port (a developer's, or another test's): its replies would
    // open message boxes that wait for a click. Port 9 on loopback refuses at once.
    ::setenv("LUMOBA_SERVICE_URL", "http://127.0.0.1:9", 0);
    std::error_code ec;
    fs::create_directories(root / "data", ec);
    fs::create_directories(root / "config", ec);
    return root;
}

void TempXdgFolder::SetUp() {
    root_ = UseTemporaryXdgFolders("lumoba-test");
    ASSERT_FALSE(root_.empty());
}

void TempXdgFolder::TearDown() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
}

void TempXdgFolder::WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string TempXdgFolder::ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace Lumoba::Testing
