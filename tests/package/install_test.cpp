// The installation: `cmake --install` into a temporary prefix gives the program
// folder, the launcher, the menu entry and the icons; the installed program runs
// from its launcher and opens a "lumoba:" address given on its command line; the
// per-user installation script sets up the menu and the link handler in a home.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const fs::path kBuild = LUMOBA_BINARY_DIR;
const fs::path kSource = LUMOBA_SOURCE_DIR;
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool HasTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its exit status, its output in `output`.
int RunShell(const std::string& command, std::string* output = nullptr) {
    std::string name = (fs::temp_directory_path() / "lumoba-install-out-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) ::close(fd);
    const int status = std::system((command + " >" + ShellQuote(name) + " 2>&1").c_str());
    if (output) *output = ReadFileText(name);
    ::unlink(name.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Entry {
    bool directory = false;
    bool executable = false;
    std::uintmax_t size = 0;
};

// Every file and folder below `root` (symbolic links followed) by relative path.
std::map<std::string, Entry> Tree(const fs::path& root) {
    std::map<std::string, Entry> tree;
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
        Entry e;
        e.directory = it->is_directory();
        if (!e.directory) {
            e.size = it->file_size();
            e.executable =
                (fs::status(it->path()).permissions() & fs::perms::owner_exec) != fs::perms::none;
        }
        tree[it->path().lexically_relative(root).string()] = e;
    }
    return tree;
}

// Width and height from a PNG file's header; {0, 0} when it is not a PNG.
std::pair<int, int> PngSize(const fs::path& file) {
    const std::string data = ReadFileText(file);
    if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto number = [&](std::size_t at) {
        return (static_cast<unsigned char>(data[at]) << 24) |
               (static_cast<unsigned char>(data[at + 1]) << 16) |
               (static_cast<unsigned char>(data[at + 2]) << 8) |
               static_cast<unsigned char>(data[at + 3]);
    };
    return {number(16), number(20)};
}

class InstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "lumoba-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        prefix_ = fs::path(tmpl) / "usr local";  // a blank in the path on purpose
        std::string output;
        ASSERT_EQ(RunShell("cmake --install " + ShellQuote(kBuild.string()) + " --prefix " +
                               ShellQuote(prefix_.string()),
                           &output),
                  0)
            << output;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(prefix_.parent_path(), ec);
    }

    static fs::path prefix_;
};
fs::path InstallTest::prefix_;

TEST_F(InstallTest, TheInstalledFolderIsTheProgramFolder) {
    const auto built = Tree(kBuild / "LumobaBox");
    auto installed = Tree(prefix_ / "lib" / "lumoba");
    ASSERT_TRUE(built.count("Mishap.so")) << "the crash hook is not built";
    for (const auto& [path, entry] : built) {
        if (path == "test.zip") continue;  // a download of the updater, not a program file
        SCOPED_TRACE(path);
        auto it = installed.find(path);
        ASSERT_NE(it, installed.end()) << "not installed";
        EXPECT_EQ(it->second.directory, entry.directory);
        EXPECT_EQ(it->second.size, entry.size);
        EXPECT_EQ(it->second.executable, entry.executable);
        installed.erase(it);
    }
    for (const auto& [path, entry] : installed) ADD_FAILURE() << "only installed: " << path;
    // The skin is a folder of its own, not a link back into the source tree.
    EXPECT_FALSE(fs::is_symlink(prefix_ / "lib" / "lumoba" / "skin"));
    EXPECT_EQ(ReadFileText(prefix_ / "lib" / "lumoba" / "LumobaBox"),
              ReadFileText(kBuild / "LumobaBox" / "LumobaBox"));
}

TEST_F(InstallTest, LauncherMenuEntryAndIcons) {
    const fs::path launcher = prefix_ / "bin" / "lumobabox";
    ASSERT_TRUE(fs::is_symlink(launcher));
    EXPECT_EQ(fs::read_symlink(launcher), fs::path("../lib/lumoba/LumobaBox"));
    EXPECT_EQ(fs::canonical(launcher), fs::canonical(prefix_ / "lib" / "lumoba" / "LumobaBox"));

    const fs::path desktop = prefix_ / "share" / "applications" / "lumobabox.desktop";
    const std::string entry = ReadFileText(desktop);
    EXPECT_NE(entry.find("\nExec=lumobabox %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/lumoba;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=lumobabox\n"), std::string::npos) << entry;
    if (HasTool("desktop-file-validate")) {
        std::string output;
        EXPECT_EQ(RunShell("desktop-file-validate " + ShellQuote(desktop.string()), &output), 0);
        EXPECT_EQ(output, "");
    } else {
        std::fprintf(stderr, "desktop-file-validate is not installed: the entry is not checked\n");
    }

    const fs::path icons = prefix_ / "share" / "icons" / "hicolor";
    for (int size : kIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(icons / folder / "apps" / "lumobabox.png"), std::make_pair(size, size))
            << folder;
    }
    EXPECT_TRUE(fs::is_regular_file(icons / "scalable" / "apps" / "lumobabox.svg"));
}

TEST_F(InstallTest, TheLauncherStartsTheInstalledProgramAtALumobaAddress) {
    TempHome home;
    home.Apply();
    Service service(home);
    Process box({(prefix_ / "bin" / "lumobabox").string(), "lumoba://id"}, home.path() / "box.log",
                {{"LUMOBA_SERVICE_URL", service.url()}, {"G_MESSAGES_DEBUG", "all"}});
    // The window and its home tab: the installed program found its skin and
    // started its tab processes from its own folder.
    ASSERT_TRUE(WaitForText(box.log(), "tab 0 navigation complete: " + service.url(), 40s));
    const auto tabs = TabProcesses(box.log(), 0);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(tabs[0]) + "/exe"),
              fs::canonical(prefix_ / "lib" / "lumoba" / "LumobaBox"));
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(box.pid()) + "/exe"),
              fs::canonical(prefix_ / "lib" / "lumoba" / "LumobaBox"));
    // The address from the command line opens once the home tab is there.
    EXPECT_TRUE(WaitForText(box.log(), "open address \"lumoba://id\"", 20s));
    EXPECT_TRUE(WaitForText(box.log(), "tab 3 registered", 20s));
    std::this_thread::sleep_for(1s);
    Screenshot("installed_id_card.png");
    box.Signal(SIGTERM);
    EXPECT_TRUE(box.Wait(15s).has_value());
}

// The update package holds the installed program folder, as paths relative to
// it, with the executables' modes.
TEST_F(InstallTest, TheUpdatePackageIsTheInstalledFolder) {
    const fs::path scratch = prefix_.parent_path();
    const fs::path zip = scratch / "update.zip";
    std::string output;
    ASSERT_EQ(RunShell("cmake -DBUILD_DIR=" + ShellQuote(kBuild.string()) +
                           " -DOUTPUT=" + ShellQuote(zip.string()) +
                           " -DSTAGE=" + ShellQuote((scratch / "stage").string()) + " -P " +
                           ShellQuote((kSource / "cmake" / "update_package.cmake").string()),
                       &output),
              0)
        << output;
    EXPECT_FALSE(fs::exists(scratch / "stage"));
    // Each entry as "name mode" (the Unix mode in the upper half of the external
    // attributes).
    ASSERT_EQ(RunShell("python3 -c " +
                           ShellQuote("import sys, zipfile\n"
                                      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                      "    print(i.filename, oct(i.external_attr >> 16 & 0o777))") +
                           " " + ShellQuote(zip.string()),
                       &output),
              0)
        << output;
    std::map<std::string, std::string> entries;
    std::istringstream lines(output);
    for (std::string name, mode; lines >> name >> mode;) entries[name] = mode;

    const auto installed = Tree(prefix_ / "lib" / "lumoba");
    for (const auto& [path, entry] : installed) {
        const std::string name = entry.directory ? path + "/" : path;
        auto it = entries.find(name);
        if (it == entries.end()) {
            ADD_FAILURE() << "not in the package: " << name;
            continue;
        }
        if (!entry.directory) {
            EXPECT_EQ(it->second == "0o755", entry.executable) << name << " " << it->second;
        }
        entries.erase(it);
    }
    for (const auto& [name, mode] : entries) ADD_FAILURE() << "only in the package: " << name;
    EXPECT_TRUE(installed.count("LumobaBox"));
}

// scripts/install-user into a fresh home (with a blank in its path).
TEST(InstallUserTest, MenuEntryIconsAndLinkHandlerInTheHome) {
    TempHome temp;
    const fs::path home = temp.path() / "a home";
    fs::create_directories(home / ".config");
    // An existing list of default applications keeps its other lines.
    std::ofstream(home / ".config" / "mimeapps.list")
        << "[Default Applications]\ntext/html=other.desktop\nx-scheme-handler/lumoba=old.desktop\n"
           "\n[Added Associations]\ntext/plain=editor.desktop;\n";
    std::string output;
    const std::string command =
        "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME=" +
        ShellQuote(home.string()) + " BUILD_DIR=" + ShellQuote(kBuild.string()) + " " +
        ShellQuote((kSource / "scripts" / "install-user").string()) + " --no-build";
    ASSERT_EQ(RunShell(command, &output), 0) << output;

    const fs::path local = home / ".local";
    const fs::path program = local / "bin" / "lumobabox";
    EXPECT_EQ(fs::canonical(program), fs::canonical(local / "lib" / "lumoba" / "LumobaBox"));
    EXPECT_TRUE(fs::is_regular_file(local / "lib" / "lumoba" / "Mishap.so"));

    const fs::path desktop = local / "share" / "applications" / "lumobabox.desktop";
    const std::string entry = ReadFileText(desktop);
    EXPECT_NE(entry.find("\nExec=\"" + program.string() + "\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=" + program.string() + "\n"), std::string::npos) << entry;
    if (HasTool("desktop-file-validate")) {
        EXPECT_EQ(RunShell("desktop-file-validate " + ShellQuote(desktop.string()), &output), 0);
        EXPECT_EQ(output, "");
    }
    if (HasTool("update-desktop-database")) {
        EXPECT_NE(ReadFileText(local / "share" / "applications" / "mimeinfo.cache")
                      .find("x-scheme-handler/lumoba=lumobabox.desktop;"),
                  std::string::npos);
    }
    if (HasTool("gtk-update-icon-cache")) {
        EXPECT_TRUE(
            fs::is_regular_file(local / "share" / "icons" / "hicolor" / "icon-theme.cache"));
    }
    EXPECT_EQ(PngSize(local / "share" / "icons" / "hicolor" / "48x48" / "apps" / "lumobabox.png"),
              std::make_pair(48, 48));

    const std::string list = ReadFileText(home / ".config" / "mimeapps.list");
    EXPECT_NE(list.find("x-scheme-handler/lumoba=lumobabox.desktop"), std::string::npos) << list;
    EXPECT_EQ(list.find("old.desktop"), std::string::npos) << list;
    EXPECT_NE(list.find("text/html=other.desktop"), std::string::npos) << list;
    EXPECT_NE(list.find("[Added Associations]\ntext/plain=editor.desktop;"), std::string::npos)
        << list;

    // Installing again over the installation changes nothing of the result.
    ASSERT_EQ(RunShell(command, &output), 0) << output;
    EXPECT_EQ(ReadFileText(desktop), entry);
    EXPECT_EQ(ReadFileText(home / ".config" / "mimeapps.list"), list);
}

// The desktop's own lookup finds the link handler the installation registered. (The
// lookup tool splits paths at blanks, so this home has none.)
TEST(InstallUserTest, TheDesktopFindsTheLinkHandler) {
    if (!HasTool("xdg-mime")) GTEST_SKIP() << "xdg-mime is not installed";
    TempHome temp;
    const fs::path home = temp.path() / "home";
    fs::create_directories(home);
    std::string output;
    ASSERT_EQ(
        RunShell("env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME=" +
                     ShellQuote(home.string()) + " BUILD_DIR=" + ShellQuote(kBuild.string()) + " " +
                     ShellQuote((kSource / "scripts" / "install-user").string()) + " --no-build",
                 &output),
        0)
        << output;
    EXPECT_EQ(RunShell("env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" + ShellQuote(home.string()) +
                           " xdg-mime query default x-scheme-handler/lumoba",
                       &output),
              0);
    EXPECT_EQ(output, "lumobabox.desktop\n");
}

}  // namespace
