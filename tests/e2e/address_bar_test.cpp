// The address bar end to end: the main window, its browser processes, the
// reference service ("app.getName", game icons) and a small local site. The
// address bar's g_debug lines (G_MESSAGES_DEBUG=all) show the rows it listed;
// input comes from xdotool, at the pop-up's position that the log reports.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The restored main window, centred on the 1280 x 800 screen.
constexpr int kWindowX = 80, kWindowY = 40;

// A 1 x 1 PNG the engine and gdk-pixbuf both decode.
void WriteIcon(const fs::path& file) {
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
        0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

std::size_t Count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class AddressBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        service_ = std::make_unique<Service>(home_);
        const fs::path site = home_.path() / "site";
        fs::create_directories(site);
        WriteIcon(site / "icon.png");
        for (const char* page : {"ship", "star", "ship-log"}) {
            std::ofstream(site / (std::string(page) + ".html"))
                << "<html><head><title>Page " << page
                << "</title><link rel=\"icon\" href=\"icon.png\"></head><body><h1>" << page
                << "</h1></body></html>";
        }
        site_ = std::make_unique<LocalSite>(site, home_.path() / "site.log");
        box_ = std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string()}, home_.path() / "box.log",
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
    }

    // On a failure, what the address bar logged.
    void TearDown() override {
        if (!HasFailure()) return;
        std::istringstream lines(Log());
        for (std::string line; std::getline(lines, line);)
            if (line.find("address bar") != std::string::npos ||
                line.find("selected") != std::string::npos)
                std::cerr << line << "\n";
    }

    std::string Log() { return ReadFileText(box_->log()); }
    bool Logged(const std::string& text, std::chrono::milliseconds t = 20s) {
        return WaitForText(box_->log(), text, t).has_value();
    }
    // Waits until `needle` is in the log more than `before` times.
    bool LoggedAgain(const std::string& needle, std::size_t before,
                     std::chrono::milliseconds t = 10s) {
        const auto end = std::chrono::steady_clock::now() + t;
        while (std::chrono::steady_clock::now() < end) {
            if (Count(Log(), needle) > before) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // The last line of the log holding `needle`.
    std::string LastLine(const std::string& needle) {
        const std::string log = Log();
        const auto at = log.rfind(needle);
        if (at == std::string::npos) return {};
        const auto start = log.rfind('\n', at) + 1;
        return log.substr(start, log.find('\n', at) - start);
    }
    // Clicks the address bar, clears it and types `text` (no Enter).
    void TypeInAddressBar(const std::string& text) {
        Xdo("mousemove " + std::to_string(kAddressX) + " " + std::to_string(kToolbarY) +
            " click 1");
        std::this_thread::sleep_for(150ms);
        Xdo("key --clearmodifiers ctrl+a");
        Xdo("key --clearmodifiers BackSpace");
        Xdo("type --delay 20 '" + text + "'");
    }
    // The pop-up's last position from the log (main window coordinates) on the
    // screen: x, y, width.
    std::array<int, 3> PopUp() {
        std::smatch m;
        const std::string line = LastLine("address bar: pop-up at ");
        if (!std::regex_search(line, m, std::regex("at (-?[0-9]+),(-?[0-9]+) size ([0-9]+)x")))
            return {0, 0, 0};
        return {kWindowX + std::stoi(m[1]), kWindowY + std::stoi(m[2]), std::stoi(m[3])};
    }
    int UrlRows(const std::string& url) {
        sqlite3* db = nullptr;
        const fs::path file = home_.path() / "data" / "Lumoba" / "url.db";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return -1;
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM tb_url WHERE url=?", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, url.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }

    TempHome home_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<LocalSite> site_;
    std::unique_ptr<Process> box_;
};

TEST_F(AddressBarTest, HistoryGameRowsSelectionAndDeletion) {
    ASSERT_TRUE(Logged("tab 0 navigation complete: " + service_->url() + "/portlets", 30s));
    ASSERT_TRUE(Logged("tab 0 selected"));
    std::this_thread::sleep_for(500ms);

    // Three visits in one tab; an address without a scheme opens as http://.
    const std::string host = site_->url().substr(7);  // "127.0.0.1:PORT/"
    const std::string ship = site_->url() + "ship.html", star = site_->url() + "star.html",
                      log = site_->url() + "ship-log.html";
    EnterAddress(host + "ship.html");
    ASSERT_TRUE(Logged("tab 6 navigation complete: " + ship)) << "no http:// added";
    ASSERT_TRUE(Logged("tab 6 icon: /"));
    EnterAddress(star);
    ASSERT_TRUE(Logged("tab 6 navigation complete: " + star));
    EnterAddress(log);
    ASSERT_TRUE(Logged("tab 6 navigation complete: " + log));
    std::this_thread::sleep_for(300ms);

    // Part of the addresses: every row's domain equals it, so the shorter url
    // first, equal lengths in url order; each with the page's icon.
    TypeInAddressBar("127.0.0.1");
    const std::string rows = "3 history rows for \"127.0.0.1\": " + ship + " (icon) " + star +
                             " (icon) " + log + " (icon)";
    ASSERT_TRUE(Logged(rows, 10s)) << LastLine("history rows for");
    std::this_thread::sleep_for(300ms);
    Screenshot("address_bar_history.png");

    // Down selects the first row without a new query; Enter opens it.
    const std::size_t queries = Count(Log(), "history rows for");
    Xdo("key --clearmodifiers Down");
    ASSERT_TRUE(Logged("address bar: selected \"" + ship + "\"", 5s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Count(Log(), "history rows for"), queries);
    const std::size_t shipLoads = Count(Log(), "tab 6 navigation complete: " + ship);
    Xdo("key --clearmodifiers Return");
    EXPECT_TRUE(LoggedAgain("tab 6 navigation complete: " + ship, shipLoads));

    // A game's name: the service's game rows with their icons; the history rows
    // and the search row stay.
    TypeInAddressBar("ship");
    ASSERT_TRUE(Logged("history rows for \"ship\": " + ship + " (icon) " + log + " (icon)", 10s))
        << LastLine("history rows for");
    ASSERT_TRUE(Logged("address bar: game reply", 10s));
    ASSERT_TRUE(Logged("ship.gif ready", 10s) || Logged("方块飞船.gif ready", 1s))
        << LastLine("game icon");
    EXPECT_NE(LastLine("address bar: game reply").find("1 games"), std::string::npos);
    std::this_thread::sleep_for(500ms);
    Screenshot("address_bar_games.png");
    const auto [x, y, width] = PopUp();
    ASSERT_GT(width, 0);
    // Two history rows (47 each), the search row (34), then the game row (52).
    const int gameY = y + 2 * 47 + 34 + 26;
    Xdo("mousemove " + std::to_string(x + width / 2) + " " + std::to_string(gameY) + " click 1");
    EXPECT_TRUE(Logged("address bar: game 1001 opened", 5s));
    EXPECT_TRUE(LoggedAgain("tab 0 selected", 0, 5s));

    // The delete button of a history row: gone from the list and from url.db.
    ASSERT_EQ(UrlRows(star), 1);
    TypeInAddressBar("star");
    ASSERT_TRUE(Logged("1 history rows for \"star\": " + star, 10s)) << LastLine("history rows");
    std::this_thread::sleep_for(300ms);
    const auto [sx, sy, swidth] = PopUp();
    // The button sits at the right end of the row, shown while the pointer is over it.
    const int buttonX = sx + swidth - 8 - 13, buttonY = sy + 23;
    Xdo("mousemove " + std::to_string(buttonX - 60) + " " + std::to_string(buttonY));
    std::this_thread::sleep_for(200ms);
    Xdo("mousemove " + std::to_string(buttonX) + " " + std::to_string(buttonY));
    std::this_thread::sleep_for(200ms);
    Screenshot("address_bar_delete.png");
    Xdo("click 1");
    ASSERT_TRUE(Logged("address bar: deleted " + star, 5s));
    EXPECT_TRUE(Logged("0 history rows for \"star\":", 5s));
    EXPECT_EQ(UrlRows(star), 0);
    EXPECT_EQ(UrlRows(ship), 1);
}

// A click selects the whole address and opens the pop-up at once; what is then
// typed replaces the address, even when it is the start of it, and Enter opens
// the search for the typed word.
TEST_F(AddressBarTest, TypingOverTheSelectedAddressReplacesIt) {
    ASSERT_TRUE(Logged("tab 0 navigation complete: " + service_->url() + "/portlets", 30s));
    ASSERT_TRUE(Logged("toolbar: tab 0 address \"lumoba://home\""));
    std::this_thread::sleep_for(500ms);

    const std::size_t popUps = Count(Log(), "address bar: pop-up at ");
    Xdo("mousemove " + std::to_string(kAddressX) + " " + std::to_string(kToolbarY) + " click 1");
    EXPECT_TRUE(LoggedAgain("address bar: pop-up at ", popUps, 5s)) << "no pop-up on focus";
    std::this_thread::sleep_for(300ms);
    Screenshot("address_bar_focus.png");

    // "lumo" is the start of the selected "lumoba://home".
    Xdo("type --delay 20 lumo");
    ASSERT_TRUE(Logged("history rows for \"lumo\"", 10s)) << LastLine("history rows for");
    std::this_thread::sleep_for(300ms);
    Screenshot("address_bar_typed_over.png");
    Xdo("key --clearmodifiers Return");
    EXPECT_TRUE(Logged("tab 6 navigation complete: " + service_->url() + "/s?wd=lumo", 20s))
        << LastLine("navigation complete");
}

}  // namespace
