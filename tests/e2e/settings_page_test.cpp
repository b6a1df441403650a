// The settings page and the other requests of the service's pages end to end:
// real LumobaBox processes, the reference service and a page of the service's
// origin that makes the same window.external calls as the service's pages
// (a probe page served only to these tests, from a copy of the pages folder).
// What the main window did is read from its debug log, settings.xml and url.db.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/e2e_support.h"

using namespace Lumoba::E2E;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Acts on its fragment "#verb=argument" and reports through "callSelf" (which the
// main window relays back to this page's function probeReport).
constexpr const char* kProbePage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>probe</title></head>
<body><p id="out">probe</p><script>
"use strict";
function probeReport(text) { document.getElementById("out").textContent = String(text); }
var hash = decodeURIComponent(location.hash.slice(1));
var sep = hash.indexOf("=");
var verb = sep < 0 ? hash : hash.slice(0, sep);
var arg = sep < 0 ? "" : hash.slice(sep + 1);
var ext = window.external;
function report(text) { ext.callSelf(JSON.stringify({ func: "probeReport", params: text })); }
if (verb === "save") {
  JSON.parse(arg).forEach(function (request) { ext.callSaveSet(JSON.stringify(request)); });
  report("probe saved");
} else if (verb === "read") {
  report("probe read " + ext.initSet());
} else if (verb === "desktop") {
  JSON.parse(arg).forEach(function (request) { ext.callLocalDBSyncer(JSON.stringify(request)); });
  report("probe desktop done");
} else if (verb === "foreign") {
  var has = ext && typeof ext.callSelf === "function" && typeof ext.callSaveSet === "function";
  var refused = "no call";
  try { ext.callSaveSet(JSON.stringify({ setItem: "popConfirm", bSelected: true })); refused = "called"; }
  catch (e) { refused = "refused"; }
  location.href = arg + "/autotest/probe.html#echo=" +
      encodeURIComponent("probe foreign bridge " + (has ? "present" : "absent") + " " + refused);
} else if (verb === "echo") {
  report(arg);
}
</script></body></html>
)html";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

// A reference service serving `pages`, with its data below `dataDir`.
class PagesService {
  public:
    PagesService(const fs::path& pages, const fs::path& dataDir, const fs::path& log) {
        process_ = std::make_unique<Process>(
            std::vector<std::string>{ServicePath().string(), "--port", "0", "--data-dir",
                                     dataDir.string(), "--pages", pages.string()},
            log);
        auto text = WaitForText(log, "listening on ", 30s);
        if (!text) throw std::runtime_error("the reference service did not start");
        std::smatch m;
        if (!std::regex_search(*text, m,
                               std::regex("listening on (http://127\\.0\\.0\\.1:[0-9]+)")))
            throw std::runtime_error("unexpected service output");
        url_ = m[1];
    }
    const std::string& url() const { return url_; }

  private:
    std::unique_ptr<Process> process_;
    std::string url_;
};

class SettingsPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_.Apply();
        pages_ = home_.path() / "pages";
        fs::copy(ServicePath().parent_path() / "pages", pages_, fs::copy_options::recursive);
        fs::create_directories(pages_ / "autotest");
        std::ofstream(pages_ / "autotest" / "probe.html") << kProbePage;
        service_ = std::make_unique<PagesService>(pages_, home_.path() / "service",
                                                  home_.path() / "service.log");
    }

    // LumobaBox showing `url` in its first tab, its log in `logName`; waits until
    // the page is placed.
    std::unique_ptr<Process> StartBox(const std::string& url, const std::string& logName) {
        auto box = std::make_unique<Process>(
            std::vector<std::string>{LumobaBoxPath().string(), url}, home_.path() / logName,
            std::map<std::string, std::string>{{"LUMOBA_SERVICE_URL", service_->url()},
                                               {"G_MESSAGES_DEBUG", "all"}});
        EXPECT_TRUE(WaitForText(box->log(), "placed at", 30s)) << "the page was never placed";
        return box;
    }

    std::string Probe(const std::string& verb, const std::string& arg = {}) {
        std::string escaped;
        for (unsigned char c : arg) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : hex;
        }
        return service_->url() + "/autotest/probe.html#" + verb +
               (arg.empty() ? "" : "=" + escaped);
    }

    static void Close(Process& box) {
        box.Signal(SIGTERM);
        EXPECT_TRUE(box.Wait(10s).has_value());
    }

    fs::path DataFile(const char* name) const { return home_.path() / "data" / "Lumoba" / name; }

    static bool MainWindowVisible() {
        return !Shell("xdotool search --onlyvisible --name '^LumobaBox$' 2>/dev/null").empty();
    }

    TempHome home_;
    fs::path pages_;
    std::unique_ptr<PagesService> service_;
};

TEST_F(SettingsPageTest, SwitchSetOnThePageIsReadBackAfterARestart) {
    auto box =
        StartBox(Probe("save", R"([{"setItem":"popConfirm","bSelected":true}])"), "first.log");
    ASSERT_TRUE(WaitForText(box->log(), "settings page request: changed [bPopConfirm]", 30s));
    ASSERT_TRUE(WaitForText(box->log(), "probe saved", 30s));
    Close(*box);  // SIGTERM closes without the exit prompt
    EXPECT_NE(ReadFile(DataFile("settings.xml")).find("<bPopConfirm>true</bPopConfirm>"),
              std::string::npos);

    auto second = StartBox(Probe("read"), "second.log");
    auto log = WaitForText(second->log(), "probe read", 30s);
    ASSERT_TRUE(log);
    EXPECT_NE(log->find(R"(\"popConfirm\":true)"), std::string::npos) << *log;
    Close(*second);
}

TEST_F(SettingsPageTest, ShortcutAndBossKeySetOnThePageWorkAtOnce) {
    // Ctrl+Shift+K for split screen (index 1), Ctrl+Alt+B for the boss key.
    auto box = StartBox(
        Probe("save", R"([{"setItem":"splitScreenKey","hotKey":75,"bCtrl":true,"bShift":true},)"
                      R"({"setItem":"bossKey","hotKey":66,"bCtrl":true,"bAtl":true}])"),
        "box.log");
    ASSERT_TRUE(WaitForText(box->log(), "settings page request: changed [bossKey]", 30s));
    ASSERT_TRUE(WaitForText(box->log(), "probe saved", 30s));

    // The open tab has the notice: its key press becomes keyboard command 1.
    Shell("xdotool mousemove 640 500 click 1; sleep 0.3; xdotool key ctrl+shift+k");
    EXPECT_TRUE(WaitForText(box->log(), "key command 1, key 75", 30s));

    // The boss key hides the window at once, and shows it again.
    ASSERT_TRUE(MainWindowVisible());
    Shell("xdotool key ctrl+alt+b");
    bool hidden = false;
    for (int i = 0; i < 50 && !hidden; ++i, std::this_thread::sleep_for(100ms))
        hidden = !MainWindowVisible();
    EXPECT_TRUE(hidden);
    Shell("xdotool key ctrl+alt+b");
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i, std::this_thread::sleep_for(100ms))
        shown = MainWindowVisible();
    EXPECT_TRUE(shown);
    Close(*box);
    const std::string settings = ReadFile(DataFile("settings.xml"));
    EXPECT_NE(settings.find("<splitScreenKey>786507</splitScreenKey>"), std::string::npos)
        << settings;  // (Ctrl 8 | Shift 4) << 16 | 'K'
    EXPECT_NE(settings.find("<bossKey>196674</bossKey>"), std::string::npos)
        << settings;  // (Ctrl 2 | Alt 1) << 16 | 'B'
}

TEST_F(SettingsPageTest, PageOfAnotherOriginGetsNoBridge) {
    const fs::path otherPages = home_.path() / "other-pages";
    fs::create_directories(otherPages / "autotest");
    std::ofstream(otherPages / "autotest" / "probe.html") << kProbePage;
    PagesService other(otherPages, home_.path() / "other-service", home_.path() / "other.log");
    // The foreign page looks for the bridge, tries it, then goes to the service's
    // probe, which reports what it found.
    std::string target = service_->url();
    std::string escaped;
    for (char c : target) escaped += (c == ':' ? std::string("%3A") : std::string(1, c));
    auto box = StartBox(other.url() + "/autotest/probe.html#foreign=" + escaped, "box.log");
    auto log = WaitForText(box->log(), "probe foreign bridge", 30s);
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("probe foreign bridge absent refused"), std::string::npos) << *log;
    EXPECT_EQ(log->find("settings page request"), std::string::npos);
    Close(*box);
}

TEST_F(SettingsPageTest, DesktopCommandAddsAnApplicationOnce) {
    auto box = StartBox(
        Probe("desktop",
              R"([{"func":"add","args":{"desk":1,"appId":"game42","isFolder":"false"}},)"
              R"({"func":"add","args":{"desk":1,"appId":"game42","isFolder":"false"}},)"
              R"({"func":"add","args":{"desk":3,"appId":"game42","isFolder":"false"}},)"
              R"({"func":"add","args":{"desk":2,"appId":"x'); DROP TABLE tb_desktop;--"}},)"
              R"({"func":"delete","args":{"desk":1,"appId":"game42"}}])"),
        "box.log");
    ASSERT_TRUE(WaitForText(box->log(), "probe desktop done", 30s));
    Close(*box);
    const std::string db = DataFile("url.db").string();
    EXPECT_EQ(Shell("sqlite3 '" + db + "' \"SELECT COUNT(*) FROM tb_desktop\""), "1\n");
    EXPECT_EQ(Shell("sqlite3 '" + db +
                    "' \"SELECT _sidebar, _desk1, _desk2, _desk3 FROM tb_desktop WHERE _id = 1\""),
              "|game42,|x'); DROP TABLE tb_desktop;--,|\n");
}

// The service's own settings page, driven as a user would: a click on "退出时弹出确认提示".
TEST_F(SettingsPageTest, RealSettingsPageTicksPopConfirm) {
    auto box = StartBox(service_->url() + "/portlets/setCenter", "box.log");
    std::this_thread::sleep_for(1500ms);
    Shell("xdotool mousemove 300 366 click 1");
    EXPECT_TRUE(WaitForText(box->log(), "settings page request: changed [bPopConfirm]", 30s));
    Close(*box);
}

}  // namespace
