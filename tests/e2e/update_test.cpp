// The update from end to end: version A of the program runs from a folder of its
// own (with a blank in its name); the service offers version B's package. The
// notice is opened (message 1281, as the avatar menu sends it), okBtn starts
// LumobaUpdate and LumobaBox exits; the updater downloads the package, Unfurl
// replaces the files and LumobaBox starts again from the folder with the
// registry's "Version" = B, and the player's exit-question setting (bPopConfirm)
// in settings.xml as it was. The service signs the package with a publisher key
// made at test time, which the programs trust through their test hook. A package
// altered after signing, and one a service offers without a signature, stop the
// update with their message and version A starts again, untouched.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "platform/file_signature.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "platform/registry.h"
#include "tests/e2e/e2e_support.h"

using namespace Lumoba;
using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionA = "1.0.0";
constexpr const char* kVersionB = "2.0.0";
// okBtn of the notice (420 x 400, centred on the 1280 x 800 screen).
constexpr int kOkX = 792, kOkY = 569;

std::string Cmdline(pid_t pid) {
    std::string cmd = ReadFileText("/proc/" + std::to_string(pid) + "/cmdline");
    for (auto& c : cmd)
        if (c == '\0') c = ' ';
    return cmd;
}

// The main LumobaBox processes started from `folder` (not its tab processes).
std::vector<pid_t> MainProcesses(const fs::path& folder) {
    std::vector<pid_t> found;
    for (pid_t pid : FindProcesses((folder / "LumobaBox").string()))
        if (Cmdline(pid).find("--browser") == std::string::npos) found.push_back(pid);
    return found;
}

template <typename F>
bool WaitFor(F done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

class UpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        app_ = home_.path() / "Lumoba Box";
        // Version A: the built program folder, its skin link resolved.
        fs::copy(fs::path(LUMOBA_BINARY_DIR) / "LumobaBox", app_, fs::copy_options::recursive);
        ASSERT_TRUE(fs::is_regular_file(app_ / "skin" / "dlg_update.xml"));
        ASSERT_TRUE(fs::exists(app_ / "Unfurl"));
        auto key = Platform::RegistryKey::Create(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
        ASSERT_TRUE(key && key->WriteString("Version", kVersionA));
        // Version B: the same files with a marker.
        const fs::path b = home_.path() / "B";
        fs::copy(app_, b, fs::copy_options::recursive);
        std::ofstream(b / "version.txt") << kVersionB;
        package_ = home_.path() / "LumobaBox-2.0.0.zip";
        ASSERT_EQ(std::system(("python3 '" LUMOBA_SOURCE_DIR "/tests/updater/make_zip.py' '" +
                               package_.string() + "' --dir '" + b.string() + "'")
                                  .c_str()),
                  0);
        std::ofstream(home_.path() / "upgrade.json") << R"({"version": ")" << kVersionB
                                                     << R"(", "date": "2026-12-12",
                  "description": "LumobaBox 2.0.0：更快的启动与更稳的更新。",
                  "upfunctions": [{"content": "帐号夹支持云端同步"}, {"content": "新增加速齿轮"},
                                  {"content": "设置页面支持自定义快捷键"}],
                  "package": ")" << package_.string() << R"("})";
        // The publisher's key pair, made now; the programs started below trust it.
        const Platform::SigningKey publisher = Platform::SigningKey::Generate();
        std::ofstream(home_.path() / "publisher.pem") << publisher.PrivatePem();
        ::setenv("LUMOBA_TEST_UPDATE_KEY",
                 Platform::EncodeBase64Text(publisher.PublicKey()).c_str(), 1);
    }

    void StartService(bool signing) {
        std::vector<std::string> args{"--upgrade", (home_.path() / "upgrade.json").string()};
        if (signing)
            args.insert(args.end(), {"--sign-key", (home_.path() / "publisher.pem").string()});
        service_ = std::make_unique<Service>(home_, args);
    }

    void TearDown() override {
        for (int round = 0; round < 2; ++round) {
            for (pid_t pid : FindProcesses(app_.string())) ::kill(pid, round ? SIGKILL : SIGTERM);
            std::this_thread::sleep_for(500ms);
        }
    }

    // Starts version A and opens the notice; returns the main process.
    std::unique_ptr<Process> StartAndOpenNotice() {
        auto box = std::make_unique<Process>(
            std::vector<std::string>{(app_ / "LumobaBox").string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"},
                                               {"LUMOBA_REPORT_FIRST_FRAME", "1"}});
        EXPECT_TRUE(WaitForText(box->log(), "tab 0 selected", 30s)) << ReadFileText(box->log());
        EXPECT_TRUE(WaitForText(box->log(), "loaded 1", 30s));
        std::this_thread::sleep_for(1s);
        // The frame's window is named on its tab processes' command lines ("h:<window>").
        Platform::HWND frame = 0;
        for (pid_t pid : FindProcesses((app_ / "LumobaBox").string())) {
            std::smatch m;
            const std::string cmd = Cmdline(pid);
            if (std::regex_search(cmd, m, std::regex(" h:([0-9]+)"))) frame = std::stoull(m[1]);
        }
        EXPECT_NE(frame, 0u);
        EXPECT_TRUE(Platform::PostMessage(frame, Protocol::WM_LUMOBA_SHOW_UPDATE, 0, 0));
        std::this_thread::sleep_for(1500ms);
        return box;
    }

    std::string InstalledVersion() {
        auto key = Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Lumoba");
        return key ? key->ReadString("Version").value_or("") : "";
    }

    TempHome home_;
    fs::path app_;
    fs::path package_;
    std::unique_ptr<Service> service_;
};

TEST_F(UpdateTest, OkInstallsVersionBAndStartsItFromTheFolder) {
    StartService(true);
    // The player's exit question is on; the update closes A without asking but
    // leaves the setting as it is.
    const fs::path settings = home_.path() / "data" / "Lumoba" / "settings.xml";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><settings><bool>"
                               "<bPopConfirm>true</bPopConfirm></bool></settings></user>";
    auto box = StartAndOpenNotice();
    Screenshot("update_notice.png");
    // The programs print their first drawn frame on the monotonic clock.
    const long long clicked = g_get_monotonic_time();
    Click(kOkX, kOkY);
    // LumobaBox A ends, the updater takes over.
    EXPECT_TRUE(box->Wait(30s).has_value()) << "LumobaBox did not exit";
    ASSERT_TRUE(WaitForText(box->log(), "LumobaUpdate: 更新成功，即将重启Lumoba", 60s))
        << ReadFileText(box->log());
    EXPECT_TRUE(WaitForText(box->log(), "LumobaUpdate: 下载最新版本...", 1s));
    // Unfurl replaces the files once the updater has ended, then starts LumobaBox.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(app_ / "version.txt"); }, 60s))
        << ReadFileText(box->log());
    EXPECT_EQ(ReadFileText(app_ / "version.txt"), kVersionB);
    ASSERT_TRUE(WaitFor([&] { return !MainProcesses(app_).empty(); }, 60s))
        << ReadFileText(box->log());
    // The new version's first window: the second "first-frame" line of the log.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string log = ReadFileText(box->log());
            return log.find("first-frame ", log.find("first-frame ") + 1) != std::string::npos;
        },
        30s));
    const std::string log = ReadFileText(box->log());
    const auto second = log.find("first-frame ", log.find("first-frame ") + 1);
    const long long shown = std::stoll(log.substr(second + 12));
    std::printf("okBtn to the new version's first window: %.0f ms\n",
                static_cast<double>(shown - clicked) / 1000.0);
    EXPECT_EQ(InstalledVersion(), kVersionB);
    EXPECT_NE(ReadFileText(settings).find("<bPopConfirm>true</bPopConfirm>"), std::string::npos)
        << ReadFileText(settings);
    EXPECT_TRUE(fs::exists(app_ / "test.zip"));
    EXPECT_EQ(fs::status(app_ / "LumobaBox").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
}

TEST_F(UpdateTest, RefusedPackagesLeaveVersionAAndStartItAgain) {
    struct Case {
        const char* why;
        bool signing;
        bool alterAfterStart;
        const char* status;
    };
    const Case cases[] = {
        // The service signed B's package at its start; the file it serves changes.
        {"altered after signing", true, true, "LumobaUpdate: 更新包签名无效，退出更新"},
        // A service that offers no signature.
        {"not signed", false, false, "LumobaUpdate: 更新包没有签名，退出更新"},
    };
    const std::string packageBytes = ReadFileText(package_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::ofstream(package_, std::ios::binary | std::ios::trunc) << packageBytes;
        service_.reset();
        fs::remove(home_.path() / "service.log");
        fs::remove(home_.path() / "box.log");
        StartService(c.signing);
        if (c.alterAfterStart) std::ofstream(package_, std::ios::binary | std::ios::app) << "x";
        const std::string before = ReadFileText(app_ / "LumobaBox");
        auto box = StartAndOpenNotice();
        const pid_t first = box->pid();
        Click(kOkX, kOkY);
        EXPECT_TRUE(box->Wait(30s).has_value()) << "LumobaBox did not exit";
        ASSERT_TRUE(WaitForText(box->log(), c.status, 60s)) << ReadFileText(box->log());
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto mains = MainProcesses(app_);
                return !mains.empty() && mains.front() != first;
            },
            60s))
            << ReadFileText(box->log());
        EXPECT_FALSE(fs::exists(app_ / "version.txt"));
        EXPECT_EQ(ReadFileText(app_ / "LumobaBox"), before);
        EXPECT_EQ(InstalledVersion(), kVersionA);
        TearDown();
    }
}

}  // namespace
