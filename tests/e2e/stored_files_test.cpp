// Damaged stored files at start: the real program starts, keeps the files aside
// unchanged, and the next start finds sound files and keeps nothing more aside.
// The folders the program creates in its data folder are private.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <tuple>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Builds a settings document whose <user> element holds `depth` nested <a> elements. Each level
// adds "<a>" and "</a>", which is 7 bytes, so depth 100000 gives about 700000 bytes of nesting.
std::string Nested(std::size_t depth) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<user>";
    for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
    for (std::size_t i = 0; i < depth; ++i) xml += "</a>";
    return xml + "</user>\n";
}

class StoredFilesTest : public ::testing::Test {
  protected:
    // Applies the temporary home before starting the service, so both see the same folders.
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
    }

    // Both settings.xml and users.xml are planted here, and AsideFiles looks for kept-aside copies
    // here too.
    fs::path DataFolder() const { return home_.path() / "data" / "Lumoba"; }

    // Each run writes to its own log under the temporary home, so the second start's log can be
    // checked on its own. G_MESSAGES_DEBUG=all makes the program write the log lines the tests
    // wait for.
    std::unique_ptr<Process> StartBox(const std::string& logName) {
        return std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / logName,
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }

    // Starts the program, waits for its home page and closes it as the user would.
    void RunOnce(const std::string& logName) {
        auto box = StartBox(logName);
        // The "placed at" log line is taken as the sign that the home page is up.
        auto placed = WaitForText(box->log(), "placed at", 60s);
        ASSERT_TRUE(placed) << "the home page was never placed:\n" << ReadFileText(box->log());
        ASSERT_TRUE(IsRunning(box->pid()));
        box->Signal(SIGTERM);
        // The program should end within 20 seconds with status 0. If it does not, its log is
        // printed with the failure.
        auto exit = box->Wait(20s);
        ASSERT_TRUE(exit.has_value()) << "the program did not end";
        EXPECT_EQ(*exit, 0) << ReadFileText(box->log());
    }

    // Matches any name containing ".damaged-" at the top level of the data folder only.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(DataFolder())) {
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
};

TEST_F(StoredFilesTest, DeeplyNestedSettingsAreKeptAsideAndTheNextStartIsClean) {
    const std::string nested = Nested(100000);
    fs::create_directories(DataFolder());
    { std::ofstream(DataFolder() / "settings.xml", std::ios::binary) << nested; }

    // RunOnce asserts inside a void helper, which only returns from the helper.
    // ASSERT_NO_FATAL_FAILURE stops the test itself when that happens.
    ASSERT_NO_FATAL_FAILURE(RunOnce("first.log"));
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with("settings.xml.damaged-"));
    EXPECT_TRUE(ReadFileText(aside[0]) == nested) << "the kept file was changed";
    const fs::path settings = DataFolder() / "settings.xml";
    // The program may leave settings.xml absent or write a fresh one. If one exists, it must be
    // small (under 4096 bytes) and still hold a <user> element.
    if (fs::exists(settings)) {
        const std::string now = ReadFileText(settings);
        EXPECT_LT(now.size(), 4096u);
        EXPECT_NE(now.find("<user>"), std::string::npos) << now;
    }

    ASSERT_NO_FATAL_FAILURE(RunOnce("second.log"));
    // Still one aside file and no "damaged" in the second log means the fresh files passed as
    // sound.
    EXPECT_EQ(AsideFiles().size(), 1u);
    EXPECT_EQ(ReadFileText(home_.path() / "second.log").find("damaged"), std::string::npos);
}

// Whatever the program does with a damaged users.xml and registry.ini at start
// (leave them, or keep them aside before writing), their content survives.
TEST_F(StoredFilesTest, DamagedUsersAndRegistryAreNeverOverwritten) {
    const std::string users = Nested(100000);
    // The explicit length of 28 keeps the embedded NUL byte and the byte after it. Built from the
    // literal alone, the string would stop at the NUL.
    const std::string registry("[HKEY_CURRENT_USER\\Softw\xff\x00\x01garbage", 28);
    const fs::path configFolder = home_.path() / "config" / "Lumoba";
    fs::create_directories(DataFolder());
    fs::create_directories(configFolder);
    { std::ofstream(DataFolder() / "users.xml", std::ios::binary) << users; }
    { std::ofstream(configFolder / "registry.ini", std::ios::binary) << registry; }

    ASSERT_NO_FATAL_FAILURE(RunOnce("box.log"));
    for (const auto& [folder, name, content] :
         {std::tuple{DataFolder(), std::string("users.xml"), users},
          std::tuple{configFolder, std::string("registry.ini"), registry}}) {
        // A file counts as surviving if it is unchanged in place or if any "<name>.damaged-" copy
        // in its folder holds the original bytes.
        bool survived = ReadFileText(folder / name) == content;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (file.starts_with(name + ".damaged-")) {
                survived = survived || ReadFileText(entry.path()) == content;
            }
        }
        EXPECT_TRUE(survived) << name << " was overwritten";
    }
}

TEST_F(StoredFilesTest, WebDataFoldersArePrivate) {
    ASSERT_NO_FATAL_FAILURE(RunOnce("box.log"));
    // The empty name stands for the data folder itself. Only the permission bits are compared with
    // 0700.
    for (const char* name : {"", "web", "web-cache"}) {
        struct stat st {};
        ASSERT_EQ(::stat((DataFolder() / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
    }
}

}  // namespace
