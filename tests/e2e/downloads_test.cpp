// Downloads end to end: the real main window and browser processes, a local site
// whose files come as attachments. A page's own download waits for the player's
// answer in the download bar; a click on a link saves at once; nothing replaces an
// existing file. Input comes from xdotool at the fixed layout positions of the
// centred 1120 x 720 window on the 1280 x 800 Xvfb screen; the frame's and the
// browser processes' log lines (G_MESSAGES_DEBUG=all) tell what happened.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Screen positions: the middle of the page, and the buttons of the download bar's
// first row (one row: the bar is the page area's last 40 px).
constexpr int kPageX = 640, kPageY = 400;
constexpr int kRowY = 735, kSaveX = 1055, kRefuseX = 1127, kCloseX = 1177;

// Serves the folder; every .bin file as an attachment.
constexpr const char* kServer = R"(import http.server, os, sys
os.chdir(os.path.dirname(os.path.abspath(__file__)))
class H(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        if self.path.endswith('.bin'):
            self.send_header('Content-Disposition', 'attachment; filename="game.bin"')
        super().end_headers()
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()
)";

class DownloadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        std::ofstream(site / "game.bin") << std::string(5000, 'g');
        std::ofstream(site / "auto.html")
            << "<html><head><title>Auto</title></head><body><script>"
               "setTimeout(() => { location.href = 'game.bin'; }, 300);</script></body></html>";
        std::ofstream(site / "link.html")
            << "<html><head><title>Link</title></head><body style=\"margin:0\">"
               "<a href=\"game.bin\" style=\"display:block;width:100vw;height:100vh;"
               "background:#def\">game</a></body></html>";
        std::ofstream(site / "blank.html")
            << "<html><head><title>Blank</title></head><body style=\"margin:0\">"
               "<a href=\"game.bin\" target=\"_blank\" style=\"display:block;width:100vw;"
               "height:100vh;background:#fed\">game</a></body></html>";
        std::ofstream(site / "server.py") << kServer;
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log", site / "server.py");
        siteUrl_ = site_->url();
        downloads_ = home_.path() / "Downloads";
    }

    bool Logged(const Process& box, const std::string& text, std::chrono::milliseconds t = 20s) {
        return WaitForText(box.log(), text, t).has_value();
    }
    int Count(const Process& box, const std::string& text) {
        const std::string log = ReadFileText(box.log());
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // The log lines about downloads and tab 6, for failure messages.
    std::string Related(const Process& box) {
        std::istringstream in(ReadFileText(box.log()));
        std::string out, line;
        while (std::getline(in, line))
            if (line.find("download") != std::string::npos ||
                line.find("tab 6") != std::string::npos)
                out += line + "\n";
        return out;
    }
    bool WaitCount(const Process& box, const std::string& text, int n) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (Count(box, text) < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    void ClickAt(int x, int y) {
        Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
    std::string siteUrl_;
    fs::path downloads_;
};

TEST_F(DownloadsTest, PagesOwnDownloadAsksAndALinkClickSavesWithoutOverwriting) {
    fs::create_directories(downloads_);
    std::ofstream(downloads_ / "game.bin") << "the player's own file";
    auto box = std::make_unique<Process>(
        std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
        std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                           {"G_MESSAGES_DEBUG", "all"}});
    ASSERT_TRUE(Logged(*box, "tab 0 selected", 30s));
    std::this_thread::sleep_for(500ms);

    // The page starts a download by itself: the bar asks, nothing is written.
    EnterAddress(siteUrl_ + "auto.html");
    ASSERT_TRUE(Logged(*box, "download row of tab 6: game.bin asks")) << Related(*box);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(std::distance(fs::directory_iterator(downloads_), fs::directory_iterator()), 1);
    Screenshot("download_question.png");
    // Refused: no file.
    ClickAt(kRefuseX, kRowY);
    ASSERT_TRUE(Logged(*box, "cancelled by the user"));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(downloads_ / "game (1).bin"));

    // Asked again, and saved: under a new name, the player's file kept.
    EnterAddress(siteUrl_ + "auto.html");
    ASSERT_TRUE(WaitCount(*box, "download row of tab 6: game.bin asks", 2));
    std::this_thread::sleep_for(300ms);
    ClickAt(kSaveX, kRowY);
    ASSERT_TRUE(Logged(*box, "download row of tab 6: game (1).bin done"));
    EXPECT_EQ(ReadFileText(downloads_ / "game (1).bin"), std::string(5000, 'g'));
    EXPECT_EQ(ReadFileText(downloads_ / "game.bin"), "the player's own file");
    ClickAt(kCloseX, kRowY);

    // A click on a link in the page saves at once.
    EnterAddress(siteUrl_ + "link.html");
    ASSERT_TRUE(Logged(*box, "tab 6 title: Link"));
    std::this_thread::sleep_for(500ms);
    ClickAt(kPageX, kPageY);
    ASSERT_TRUE(Logged(*box, "download row of tab 6: game (2).bin done"));
    EXPECT_EQ(Count(*box, "game (2).bin asks"), 0);
    EXPECT_EQ(ReadFileText(downloads_ / "game (2).bin"), std::string(5000, 'g'));
    Screenshot("download_done.png");

    // A click on a link to a new window: the new tab's download is the player's too.
    ClickAt(kCloseX, kRowY);
    EnterAddress(siteUrl_ + "blank.html");
    ASSERT_TRUE(Logged(*box, "tab 6 title: Blank"));
    std::this_thread::sleep_for(500ms);
    ClickAt(kPageX, kPageY);
    ASSERT_TRUE(Logged(*box, "download row of tab 7: game (3).bin done")) << Related(*box);
    EXPECT_EQ(Count(*box, "download row of tab 7: game.bin asks"), 0);
}

}  // namespace
