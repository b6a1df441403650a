// The crash hook end to end: a tab process that dies of SIGSEGV leaves a report
// in the cache folder while the main window shows that the page is gone; the
// next start of the main window tells of the report once, the one after does not.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class CrashReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
    }

    std::unique_ptr<Process> StartBox(const std::string& logName) {
        return std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / logName,
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }

    bool Logged(const Process& box, const std::string& text, std::chrono::milliseconds t = 20s) {
        return WaitForText(box.log(), text, t).has_value();
    }

    bool HomeShown(const Process& box) {
        return Logged(box, "tab 0 navigation complete: " + service_->url() + "/portlets", 40s);
    }

    void Stop(Process& box) {
        box.Signal(SIGTERM);
        EXPECT_TRUE(box.Wait(15s).has_value()) << "the main window did not close";
    }

    fs::path CrashFolder() const { return home_.path() / "cache" / "Lumoba" / "crashes"; }

    std::vector<fs::path> Reports() const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(CrashFolder(), ec))
            if (e.path().filename().string().starts_with("crash-")) found.push_back(e.path());
        return found;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
};

TEST_F(CrashReportTest, ATabKilledBySigsegvLeavesAReportToldOnceAtTheNextStart) {
    auto box = StartBox("first.log");
    ASSERT_TRUE(HomeShown(*box));
    const auto home = TabProcesses(box->log(), 0);
    ASSERT_EQ(home.size(), 1u);
    // The hook made its private folder as the processes started.
    ASSERT_TRUE(fs::is_directory(CrashFolder()));
    EXPECT_TRUE(Reports().empty());

    ::kill(home[0], SIGSEGV);
    EXPECT_TRUE(Logged(*box, "tab 0: its page went away", 10s));
    EXPECT_TRUE(IsRunning(box->pid()));
    std::this_thread::sleep_for(500ms);
    Screenshot("crash_page_gone.png");

    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = ReadFileText(reports[0]);
    EXPECT_TRUE(
        report.starts_with("LumobaBox crash report\nprogram: LumobaBox\nrole: browser\n"
                           "tab: 0\nversion: Version_1.0 (build "))
        << report;
    EXPECT_NE(report.find("\npid: " + std::to_string(home[0]) + "\n"), std::string::npos);
    EXPECT_NE(report.find("\nsignal: 11 (SIGSEGV)\nsent by: pid " + std::to_string(::getpid())),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("LumobaBox("), std::string::npos) << report;
    // This start already ran: it tells nothing until the next one.
    EXPECT_EQ(ReadFileText(box->log()).find("crash reports told"), std::string::npos);
    Stop(*box);

    // The next start tells of the report and where it lies.
    auto second = StartBox("second.log");
    EXPECT_TRUE(
        Logged(*second, "main frame: crash reports told: 1 in " + CrashFolder().string(), 40s));
    std::this_thread::sleep_for(1500ms);
    Screenshot("crash_notice.png");
    Stop(*second);

    // Told once: the start after that is quiet.
    auto third = StartBox("third.log");
    ASSERT_TRUE(HomeShown(*third));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(ReadFileText(third->log()).find("crash reports told"), std::string::npos);
    EXPECT_EQ(Reports().size(), 1u);
    Stop(*third);
}

// A tab that the spare process took over after its start: its report names the
// tab it shows, not the spare's own id from its command line.
TEST_F(CrashReportTest, TheSpareProcessReportsTheTabItTookOver) {
    auto box = StartBox("box.log");
    ASSERT_TRUE(HomeShown(*box));
    ASSERT_TRUE(Logged(*box, "spare browser ready", 20s));
    EnterAddress(service_->url() + "/portlets");
    ASSERT_TRUE(Logged(*box, "tab 6 takes the spare browser", 10s));
    ASSERT_TRUE(Logged(*box, "tab 6 placed at", 10s));
    const auto tab6 = TabProcesses(box->log(), 6);
    ASSERT_EQ(tab6.size(), 1u);
    EXPECT_NE(ReadFileText("/proc/" + std::to_string(tab6[0]) + "/cmdline").find("n:5"),
              std::string::npos)
        << "tab 6 is not in the spare process";

    ::kill(tab6[0], SIGSEGV);
    EXPECT_TRUE(Logged(*box, "tab 6: its page went away", 10s));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(ReadFileText(reports[0]).find("\nrole: browser\ntab: 6\n"), std::string::npos)
        << ReadFileText(reports[0]);
    Stop(*box);
}

}  // namespace
