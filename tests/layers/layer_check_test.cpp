// The layering rule, checked on the sources: a folder may include only itself and
// the folders below it. Every library gets the source root as its include path, so
// the compiler alone would accept an include that reaches upwards; this test is
// what refuses it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The one table of the layers: each source folder and the folders it may include
// besides itself. The programs' entry points sit on top and may include anything.
const std::map<std::string, std::set<std::string>>& AllowedIncludes() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"platform", {}},
        {"stores", {"platform"}},
        {"service", {"platform", "stores"}},
        {"app", {"platform", "stores", "service"}},
        {"ui", {"platform"}},
        {"dialogs", {"platform", "stores", "ui"}},
        {"accounts", {"platform", "stores", "service", "app"}},
        {"addressbar", {"platform", "stores", "service", "app", "ui"}},
        {"browser", {"platform", "stores", "service", "app", "ui", "dialogs"}},
        {"frame",
         {"platform", "stores", "service", "app", "ui", "dialogs", "accounts", "addressbar"}},
        {"updater", {"platform", "stores", "service", "app", "ui", "dialogs"}},
        {"server", {"platform", "service"}},
        {"programs",
         {"platform", "stores", "service", "app", "ui", "dialogs", "accounts", "addressbar",
          "browser", "frame", "updater"}},
    };
    return table;
}

// Folders that are not part of the program's layers.
const std::set<std::string>& Unlayered() {
    static const std::set<std::string> folders = {"tests", "bench",   "fuzz", "build", "cmake",
                                                  "docs",  "scripts", "skin", "out"};
    return folders;
}

struct Include {
    fs::path file;
    int line;
    std::string target;  // the first folder of the included path
};

bool IsSource(const fs::path& p) {
    const auto ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".hpp";
}

// The project includes of one file: `#include "folder/..."`.
std::vector<Include> ProjectIncludes(const fs::path& file) {
    static const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::smatch m;
        if (std::regex_search(text, m, include)) found.push_back({file, line, m[1].str()});
    }
    return found;
}

// Every include that reaches outside what the table allows, as readable lines.
std::vector<std::string> Violations(const fs::path& root) {
    std::vector<std::string> out;
    const auto& table = AllowedIncludes();
    for (const auto& top : fs::directory_iterator(root)) {
        if (!top.is_directory()) continue;
        const std::string folder = top.path().filename().string();
        if (folder.starts_with(".") || folder.starts_with("build") || Unlayered().count(folder))
            continue;
        bool hasSources = false;
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            hasSources = true;
            const auto row = table.find(folder);
            if (row == table.end()) break;
            for (const Include& inc : ProjectIncludes(entry.path())) {
                if (inc.target == folder || row->second.count(inc.target)) continue;
                std::ostringstream msg;
                msg << fs::relative(inc.file, root).string() << ":" << inc.line << " includes "
                    << inc.target << "/, above or beside the " << folder << " layer";
                out.push_back(msg.str());
            }
        }
        if (hasSources && !table.count(folder))
            out.push_back("folder " + folder + "/ has sources but no row in the layer table");
    }
    return out;
}

TEST(Layers, NoIncludeReachesAHigherLayer) {
    const auto violations = Violations(LUMOBA_SOURCE_DIR);
    std::ostringstream all;
    for (const auto& v : violations) all << v << "\n";
    EXPECT_TRUE(violations.empty()) << all.str();
}

// The check itself: a small tree with one include in each direction.
TEST(Layers, TheCheckRefusesAnUpwardIncludeAndAnUnknownFolder) {
    const fs::path root = fs::temp_directory_path() / ("layers-" + std::to_string(::getpid()));
    fs::create_directories(root / "ui");
    fs::create_directories(root / "frame");
    fs::create_directories(root / "mystery");
    std::ofstream(root / "ui" / "up.cpp") << "#include \"platform/x.h\"\n#include \"frame/y.h\"\n";
    std::ofstream(root / "frame" / "down.cpp")
        << "#include \"ui/z.h\"\n  # include \"dialogs/w.h\"\n";
    std::ofstream(root / "mystery" / "m.h") << "int m;\n";
    const auto violations = Violations(root);
    fs::remove_all(root);
    ASSERT_EQ(violations.size(), 2u);
    std::set<std::string> got(violations.begin(), violations.end());
    EXPECT_TRUE(got.count("ui/up.cpp:2 includes frame/, above or beside the ui layer"));
    EXPECT_TRUE(got.count("folder mystery/ has sources but no row in the layer table"));
}

}  // namespace
