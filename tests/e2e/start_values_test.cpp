// What a tab process starts with, end to end with the real program: an address
// cannot bring start-up values of its own into a tab's command line, a tab
// process runs only for the main process that started it and ends with it, and
// a start address too long for a tab's command line still opens the window with
// its home tab.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The blank-separated pieces of a process's command line.
std::vector<std::string> CommandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto& c : cmd)
        if (c == '\0') c = ' ';
    std::vector<std::string> pieces;
    std::istringstream words(cmd);
    for (std::string w; words >> w;) pieces.push_back(w);
    return pieces;
}

pid_t ParentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

class StartValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
    }

    std::unique_ptr<Process> StartBox(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {LumobaBoxPath().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Process>(
            argv, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }

    bool Logged(const Process& box, const std::string& text, std::chrono::milliseconds t = 30s) {
        return WaitForText(box.log(), text, t).has_value();
    }

    // The lines of the program's log that contain `needle`.
    static std::string LogLines(const Process& box, const std::string& needle) {
        std::ifstream in(box.log());
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.find(needle) != std::string::npos) out += line.substr(0, 300) + "\n";
        return out;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
};

TEST_F(StartValuesTest, AnAddressCannotSetATabProcesssStartUpValues) {
    // The start document is shown in the home tab, through a tab command line.
    const std::string address = service_->url() + "/portlets?i=2 c: h:4294967297 p:1 n:77 e:0";
    auto box = StartBox({address});
    ASSERT_TRUE(Logged(*box, "tab 0 registered")) << "the home tab did not register";
    ASSERT_TRUE(Logged(*box, "tab 0 navigation complete: " + service_->url() +
                                 "/portlets?i=2%20c:%20h:4294967297%20p:1%20n:77%20e:0"));

    const auto tabs = FindProcesses("--browser ");
    std::vector<pid_t> ours;
    for (pid_t pid : tabs)
        if (ParentOf(pid) == box->pid()) ours.push_back(pid);
    ASSERT_EQ(ours.size(), 1u) << "one tab process, started by the program";
    // No tab process took the address's values (the program's own command line
    // holds them as its argument).
    for (const char* injected : {" n:77", " p:1 ", " h:4294967297"}) {
        for (pid_t pid : FindProcesses(injected)) {
            const auto args = CommandLineOf(pid);
            EXPECT_EQ(std::count(args.begin(), args.end(), "--browser"), 0)
                << "process " << pid << " runs with" << injected;
        }
    }

    // Its values are the real ones: the main window's handle, the program, tab 0.
    const auto args = CommandLineOf(ours[0]);
    int handles = 0, parents = 0, ids = 0;
    for (const auto& a : args) {
        if (a.rfind("h:", 0) == 0) {
            ++handles;
            const unsigned long long h = std::stoull(a.substr(2));
            EXPECT_EQ(static_cast<pid_t>(h >> 32), box->pid()) << a;
        }
        if (a.rfind("p:", 0) == 0) {
            ++parents;
            EXPECT_EQ(a, "p:" + std::to_string(box->pid()));
        }
        if (a.rfind("n:", 0) == 0) {
            ++ids;
            EXPECT_EQ(a, "n:0");
        }
    }
    EXPECT_EQ(handles, 1);
    EXPECT_EQ(parents, 1);
    EXPECT_EQ(ids, 1);

    // Its page engine's web process (the bridge's host, in the page sandbox where
    // that is on) descends from it within the steps the main window follows.
    bool webProcessFound = false;
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         !webProcessFound && std::chrono::steady_clock::now() < end;) {
        for (pid_t web : FindProcesses("WebKitWebProcess")) {
            pid_t p = web;
            for (int step = 0; step < 8 && p > 1 && p != ours[0]; ++step) p = ParentOf(p);
            webProcessFound = webProcessFound || p == ours[0];
        }
        if (!webProcessFound) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(webProcessFound);

    // It ends with the program, however the program ends.
    box->Signal(SIGKILL);
    box->Wait(30s);
    bool gone = false;
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         !gone && std::chrono::steady_clock::now() < end;) {
        gone = !IsRunning(ours[0]);
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone) << "the tab process outlived the program";
}

TEST_F(StartValuesTest, ATabProcessRefusesToRunForAnotherParent) {
    // Started by this test, it claims pid 1 (or this test's parent) as its main process.
    for (const std::string& parent : {std::string("1"), std::to_string(::getppid())}) {
        SCOPED_TRACE(parent);
        auto tab = StartBox(
            {"--browser", "about:blank", "c:", "h:4294967297", "p:" + parent, "n:77", "e:0", ""});
        const auto status = tab->Wait(30s);
        ASSERT_TRUE(status.has_value()) << "it kept running";
        EXPECT_TRUE(Logged(*tab, "runs only for the process that started it", 1s));
    }
}

TEST_F(StartValuesTest, AStartAddressTooLongForATabOpensTheHomeTab) {
    const std::string address = service_->url() + "/portlets?" + std::string(1100, 'x');
    auto box = StartBox({address});
    EXPECT_TRUE(Logged(*box, "is refused: it is longer than a tab's command line allows"));
    EXPECT_TRUE(Logged(*box, "tab 0 navigation complete: " + service_->url() + "/portlets\n"))
        << LogLines(*box, "");
    box->Signal(SIGTERM);
    box->Wait(10s);
}

}  // namespace
