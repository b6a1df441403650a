// Real web windows in this process against a stand-in frame window: the pages come
// from a local HTTP server, the frame records every message it gets.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <dirent.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <signal.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_prevent_disater.h"
#include "app/core_web_thread_mgr.h"
#include "browser/hung_page_watch.h"
#include "browser/page_icon_fetcher.h"
#include "browser/popup_guard.h"
#include "browser/web_window_host.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Web {
namespace {

namespace fs = std::filesystem;
namespace P = Protocol;
using Platform::HWND;

// ---- A page server with typed bodies ---------------------------------------------

struct Resource {
    // Sent as the Content-Type header.
    std::string type;
    std::string body;
};
using Resources = std::map<std::string, Resource>;

// Serves the fixed resources. The query is cut off before lookup, so /noicon?3 is served as
// /noicon. Unknown paths get a 404, which is what a page without an icon link gets for its default
// favicon.
class Handler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit Handler(const Resources& r) : resources_(r) {}
    void handleRequest(Poco::Net::HTTPServerRequest& req,
                       Poco::Net::HTTPServerResponse& resp) override {
        const std::string path = req.getURI().substr(0, req.getURI().find('?'));
        // No caching, so every load and navigation in a test reaches the server again.
        resp.set("Cache-Control", "no-store");
        auto it = resources_.find(path);
        if (it == resources_.end()) {
            resp.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            resp.setContentType("text/plain");
            resp.send() << "not found";
            return;
        }
        resp.setContentType(it->second.type);
        // The length is set from the byte size, since the PNG body is binary.
        resp.setContentLength(static_cast<std::streamsize>(it->second.body.size()));
        resp.send() << it->second.body;
    }

  private:
    // Refers to the map that Pages() keeps for the whole process.
    const Resources& resources_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit Factory(const Resources& r) : resources_(r) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        return new Handler(resources_);
    }

  private:
    const Resources& resources_;
};

// A 16x16 pixbuf with alpha, filled with a single colour and encoded as PNG. The icon test expects
// the cached copy to decode at width 16.
std::string PngIcon() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    std::string out(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

// Built once on first use. Most script pages report through document.title, which reaches the
// frame as a CD_TITLE copy, so a test can wait on a title. /script's pwned() only changes the
// title if sent text runs as script.
const Resources& Pages() {
    static const Resources pages = {
        {"/titled",
         {"text/html; charset=utf-8",
          "<html><head><title>Hello Tab</title><link rel=\"Shortcut Icon\" href=\"/i.png\">"
          "</head><body>titled</body></html>"}},
        {"/i.png", {"image/png", PngIcon()}},
        {"/noicon",
         {"text/html", "<html><head><title>No icon</title></head><body>x</body></html>"}},
        {"/badicon",
         {"text/html",
          "<html><head><title>Bad icon</title><link rel=icon href=/junk.ico></head></html>"}},
        {"/junk.ico", {"image/x-icon", "this is not an image"}},
        {"/opener",
         {"text/html",
          "<html><head><title>Opener</title></head><body><script>"
          "setTimeout(() => window.open('/noicon', '_blank'), 50);</script></body></html>"}},
        {"/popups",
         {"text/html",
          "<html><head><title>Popups</title></head><body><script>"
          "let opened = 0;"
          "for (let i = 0; i < 200; ++i) if (window.open('/noicon?' + i, '_blank')) ++opened;"
          "document.title = 'opened:' + opened;</script></body></html>"}},
        {"/script",
         {"text/html; charset=utf-8",
          "<html><head><title>Script</title><script>"
          "window.openDialog = t => { document.title = 'dialog:' + t; };"
          "window.show = p => { document.title = 'show:' + p; };"
          "window.guide = b => { document.title = 'guide:' + typeof b + ':' + b; };"
          "window.pwned = () => { document.title = 'pwned'; };"
          "</script></head><body><input id=dir></body></html>"}},
        {"/hang",
         {"text/html",
          "<html><head><title>Hang</title></head><body><script>"
          "setTimeout(() => { for (;;) {} }, 300);</script></body></html>"}},
        {"/closer",
         {"text/html",
          "<html><head><title>Closer</title></head><body><script>"
          "setTimeout(() => { window.close(); document.title = 'still here'; }, 50);"
          "</script></body></html>"}},
        {"/solid",
         {"text/html",
          "<html><head><title>Solid</title></head>"
          "<body style=\"margin:0;background:#3080c0\"></body></html>"}},
    };
    return pages;
}

// ---- The stand-in frame -----------------------------------------------------------

struct Message {
    Platform::UINT msg = 0;
    Platform::WPARAM wParam = 0;
    // Zeroed for WM_COPYDATA, whose lParam is a pointer only valid during the call.
    Platform::LPARAM lParam = 0;
    std::uint64_t dwData = 0;
    std::string payload;
};

// Owns a message window that records every message it gets and answers with 1. The exceptions are
// a new tab id for CD_NEW_TAB_ID and 0 for key commands.
class Frame {
  public:
    Frame() {
        hwnd_ = Platform::CreateMessageWindow([this](HWND, Platform::UINT msg, Platform::WPARAM w,
                                                     Platform::LPARAM l) -> Platform::LRESULT {
            Message m{msg, w, l, 0, {}};
            Platform::LRESULT reply = 1;
            if (msg == Platform::WM_COPYDATA) {
                const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(l);
                m.lParam = 0;
                m.dwData = cds->dwData;
                // The data is copied out while the call lasts; an empty copy leaves the payload
                // empty.
                if (cds->cbData)
                    m.payload.assign(static_cast<const char*>(cds->lpData), cds->cbData);
                // Each request takes the next id: 8, then 9, unless a test changes nextTabId
                // first.
                if (w == P::CD_NEW_TAB_ID) reply = nextTabId++;
            }
            if (msg == P::WM_LUMOBA_KEY_COMMAND) reply = 0;  // consumed
            got.push_back(std::move(m));
            return reply;
        });
    }
    ~Frame() { Platform::DestroyMessageWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }

    // Matches the tab against dwData as a signed value, so tab 0 finds the copies that are not
    // sent for any tab.
    std::vector<Message> Copies(Platform::WPARAM code, std::int64_t tab) const {
        std::vector<Message> out;
        for (const auto& m : got)
            if (m.msg == Platform::WM_COPYDATA && m.wParam == code &&
                static_cast<std::int64_t>(m.dwData) == tab)
                out.push_back(m);
        return out;
    }
    std::vector<Message> Messages(Platform::UINT msg) const {
        std::vector<Message> out;
        for (const auto& m : got)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    // True if any copy of that code and tab ever carried exactly this payload, not only the latest
    // one.
    bool HasCopy(Platform::WPARAM code, std::int64_t tab, const std::string& payload) const {
        for (const auto& m : Copies(code, tab))
            if (m.payload == payload) return true;
        return false;
    }
    // Index of the first message matching `pred`, or -1.
    int IndexOf(const std::function<bool(const Message&)>& pred) const {
        for (std::size_t i = 0; i < got.size(); ++i)
            if (pred(got[i])) return static_cast<int>(i);
        return -1;
    }

    // What arrived, for failure messages.
    std::string Dump() const {
        std::string out;
        for (const auto& m : got)
            out += std::to_string(m.msg) + "/" + std::to_string(m.wParam) + "/" +
                   std::to_string(m.lParam) + "/" + std::to_string(m.dwData) + " " +
                   m.payload.substr(0, 80) + "\n";
        return out;
    }

    std::vector<Message> got;
    // Given as the reply to the next CD_NEW_TAB_ID. A test sets 1 to act as a frame that could not
    // add a tab.
    Platform::LRESULT nextTabId = 8;

  private:
    HWND hwnd_ = 0;
};

// One non-blocking main-loop iteration per millisecond until done() is true or the time runs out.
// A predicate that is always false turns it into a plain wait that still runs the loop.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// Delivers a key press to the view as GTK would.
gboolean PressKey(WebKitWebView* view, guint keyval, GdkModifierType state) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // Referenced because gdk_event_free releases the event's window.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
    event->key.keyval = keyval;
    event->key.state = state;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    // The hardware keycode comes from the keymap, so handlers that look at keycodes see the one
    // the key really has.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &n) &&
        n > 0)
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gboolean handled = FALSE;
    // The signal is emitted on the view directly, and its handled result is returned.
    g_signal_emit_by_name(view, "key-press-event", event, &handled);
    gdk_event_free(event);
    return handled;
}

// ---- Fixture ----------------------------------------------------------------------

class WebWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(Lumoba::Testing::UseTemporaryXdgFolders("lumoba_web"));
        ASSERT_FALSE(root_->empty());
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();
        // Port 0 picks a free port. All tests share this server and Pages().
        server_ = new Poco::Net::HTTPServer(new Factory(Pages()), Poco::Net::ServerSocket(0),
                                            new Poco::Net::HTTPServerParams);
        server_->start();
    }
    static void TearDownTestSuite() {
        // stopAll(true) also ends open connections before the server is deleted.
        server_->stopAll(true);
        delete server_;
        fs::remove_all(*root_);
        delete root_;
    }

    void SetUp() override {
        // A new ephemeral context per test, so no cookies or cache carry over.
        context_ = webkit_web_context_new_ephemeral();
        // The engine may open windows from script on its own, which leaves every popup decision to
        // this program's guard.
        settings_ = webkit_settings_new_with_settings("javascript-can-open-windows-automatically",
                                                      TRUE, nullptr);
        icons_ = std::make_unique<PageIconFetcher>(*root_ / "icon");
        WebWindowEnvironment env;
        env.context = context_;
        env.settings = settings_;
        env.icons = icons_.get();
        host_ = std::make_unique<WebWindowHost>(env);
        // An empty list, so no site may open windows until a test allows one.
        ASSERT_TRUE(SetAllowedPopupSites("[]"));
        // New web windows report to frame_ through the thread manager singleton.
        App::Core_WebThreadMgr::GetInstance()->frameWindow = frame_.hwnd();
    }
    void TearDown() override {
        // The host goes before the icon fetcher it points at, and the singleton is destroyed so
        // the next test gets a fresh one.
        host_.reset();
        icons_.reset();
        g_object_unref(settings_);
        g_object_unref(context_);
        App::Core_WebThreadMgr::Destroy();
    }

    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
    }
    // The origin without a trailing slash, the form used in popup reports and in the allowed-site
    // list.
    static std::string Site() { return Url(""); }
    // The pages of the test server may open windows without a click.
    static void AllowTestSitePopups() { ASSERT_TRUE(SetAllowedPopupSites("[\"" + Site() + "\"]")); }
    _New_ActiveCoreImpl* Open(int tabId, const std::string& path) {
        // Asks the thread manager for a web window for tabId at the page's URL. It returns the
        // host's window for that tab, or nullptr if creation failed.
        if (!App::Core_WebThreadMgr::GetInstance()->CreateWebThread(tabId, Url(path), 0, -1, "",
                                                                    false, {}))
            return nullptr;
        return host_->Find(tabId);
    }
    // Any title report for the tab that ever matched, not only the current title.
    bool WaitTitle(int tab, const std::string& title) {
        return SpinUntil([&] { return frame_.HasCopy(P::CD_TITLE, tab, title); });
    }
    bool WaitDocument(int tab, const std::string& path) {
        return SpinUntil([&] { return frame_.HasCopy(P::CD_DOCUMENT_COMPLETE, tab, Url(path)); });
    }
    Platform::LRESULT SendText(HWND to, Platform::WPARAM code, const std::string& text) {
        // dwData is 0; the text is the payload.
        return Platform::SendCopyData(to, code, 0, text);
    }

    static fs::path* root_;
    static Poco::Net::HTTPServer* server_;
    Frame frame_;
    WebKitWebContext* context_ = nullptr;
    WebKitSettings* settings_ = nullptr;
    std::unique_ptr<PageIconFetcher> icons_;
    std::unique_ptr<WebWindowHost> host_;
};

fs::path* WebWindowTest::root_ = nullptr;
Poco::Net::HTTPServer* WebWindowTest::server_ = nullptr;

// ---- Tests --------------------------------------------------------------------------

TEST_F(WebWindowTest, PageEventsReachTheFrameInOrder) {
    auto* core = Open(7, "/titled");
    ASSERT_NE(core, nullptr);
    auto reg = frame_.Messages(P::WM_LUMOBA_REGISTER_TAB);
    ASSERT_EQ(reg.size(), 1u);
    // The registration carries the web window in wParam, the tab id in the low word of lParam and
    // 1 in the high word.
    EXPECT_EQ(reg[0].wParam, core->window());
    EXPECT_EQ(Platform::LOWORD(reg[0].lParam), 7);
    EXPECT_EQ(Platform::HIWORD(reg[0].lParam), 1);

    ASSERT_TRUE(WaitDocument(7, "/titled")) << frame_.Dump();
    EXPECT_TRUE(frame_.HasCopy(P::CD_TITLE, 7, "Hello Tab"));
    EXPECT_TRUE(frame_.HasCopy(P::CD_ADDRESS, 7, Url("/titled")));
    EXPECT_FALSE(frame_.Copies(P::CD_LOADING_STARTED, 7).empty());
    EXPECT_FALSE(frame_.Copies(P::CD_LOADING_FINISHED, 7).empty());
    bool sawFull = false;
    // The high word is always 100, and the low word must reach 100 at some point.
    for (const auto& m : frame_.Messages(P::WM_LUMOBA_PROGRESS)) {
        EXPECT_EQ(Platform::HIWORD(m.lParam), 100);
        if (Platform::LOWORD(m.lParam) == 100) sawFull = true;
    }
    EXPECT_TRUE(sawFull);
    // The load's end closes the progress: the completion value comes last.
    const auto progress = frame_.Messages(P::WM_LUMOBA_PROGRESS);
    ASSERT_FALSE(progress.empty());
    // The last progress message's low word, read as a signed 16-bit value, must be the done
    // marker.
    EXPECT_EQ(static_cast<std::int16_t>(Platform::LOWORD(progress.back().lParam)),
              P::kProgressDone);

    // The icon: a cached file that decodes, reported before the document address.
    auto icons = frame_.Copies(P::CD_ICON, 7);
    ASSERT_EQ(icons.size(), 1u);
    // The payload is a file path inside the fetcher's icon folder. The file must decode at the
    // PNG's size and must not be readable by others.
    EXPECT_EQ(fs::path(icons[0].payload).parent_path(), *root_ / "icon");
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(icons[0].payload.c_str(), nullptr);
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 16);
    g_object_unref(pixbuf);
    EXPECT_EQ(fs::status(icons[0].payload).permissions() & fs::perms::others_read, fs::perms::none);
    // The first icon copy must come before the first document-complete copy.
    const int iconAt = frame_.IndexOf([](const Message& m) { return m.wParam == P::CD_ICON; });
    const int docAt =
        frame_.IndexOf([](const Message& m) { return m.wParam == P::CD_DOCUMENT_COMPLETE; });
    EXPECT_LT(iconAt, docAt);

    // Nothing to go back to yet.
    auto nav = frame_.Messages(P::WM_LUMOBA_NAV_STATE);
    ASSERT_GE(nav.size(), 2u);
    EXPECT_EQ(nav.back().wParam, 7u);

    // Navigation ordered by the frame; a page without icon and a 404 favicon.
    SendText(core->window(), P::CD_WEB_NAVIGATE, Url("/noicon"));
    ASSERT_TRUE(WaitDocument(7, "/noicon"));
    EXPECT_FALSE(frame_.Messages(P::WM_LUMOBA_NO_ICON).empty());
    EXPECT_TRUE(SpinUntil([&] {
        for (const auto& m : frame_.Messages(P::WM_LUMOBA_NAV_STATE))
            if (m.lParam == P::kBackAvailable) return true;
        return false;
    }));

    // Back, then forward is available.
    frame_.got.clear();
    Platform::SendMessage(core->window(), P::WM_LUMOBA_WEB_NAVIGATE, P::kNavBack, 0);
    ASSERT_TRUE(SpinUntil([&] { return frame_.HasCopy(P::CD_ADDRESS, 7, Url("/titled")); }));
    EXPECT_TRUE(SpinUntil([&] {
        for (const auto& m : frame_.Messages(P::WM_LUMOBA_NAV_STATE))
            if (m.lParam == P::kForwardAvailable) return true;
        return false;
    }));
}

TEST_F(WebWindowTest, MuteMessageMutesThePage) {
    auto* core = Open(7, "/titled");
    ASSERT_NE(core, nullptr);
    EXPECT_FALSE(webkit_web_view_get_is_muted(core->view()));
    // On, off, on: the view must follow each message, and the last one leaves it muted.
    for (const Platform::LPARAM on : {1, 0, 1}) {
        Platform::SendMessage(core->window(), P::WM_LUMOBA_WEB_MUTE, 0, on);
        EXPECT_EQ(webkit_web_view_get_is_muted(core->view()), on != 0) << on;
    }
    // Still muted after the page goes elsewhere.
    SendText(core->window(), P::CD_WEB_NAVIGATE, Url("/noicon"));
    ASSERT_TRUE(WaitDocument(7, "/noicon"));
    EXPECT_TRUE(webkit_web_view_get_is_muted(core->view()));
}

// /junk.ico is served as an icon but is not an image. The page must end with no icon copy and a
// single no-icon message.
TEST_F(WebWindowTest, IconThatDoesNotDecodeIsNoIcon) {
    auto* core = Open(9, "/badicon");
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(WaitDocument(9, "/badicon"));
    EXPECT_TRUE(frame_.Copies(P::CD_ICON, 9).empty());
    EXPECT_EQ(frame_.Messages(P::WM_LUMOBA_NO_ICON).size(), 1u);
    // No partial file is left behind.
    for (const auto& entry : fs::directory_iterator(*root_ / "icon"))
        EXPECT_EQ(entry.path().string().find(".part-"), std::string::npos);
}

// /opener calls window.open 50 ms after loading. The tab asks the frame for an id and gets 8 from
// nextTabId, and the new window registers in this process under that id.
TEST_F(WebWindowTest, NewWindowOfAnOrdinaryTabBecomesATabInThisProcess) {
    AllowTestSitePopups();
    ASSERT_NE(Open(7, "/opener"), nullptr);
    ASSERT_TRUE(SpinUntil([&] { return frame_.Messages(P::WM_LUMOBA_REGISTER_TAB).size() == 2; }));
    auto asks = frame_.Copies(P::CD_NEW_TAB_ID, 7);
    ASSERT_EQ(asks.size(), 1u);
    auto reg = frame_.Messages(P::WM_LUMOBA_REGISTER_TAB)[1];
    EXPECT_EQ(Platform::LOWORD(reg.lParam), 8);
    auto* second = host_->Find(8);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reg.wParam, second->window());
    ASSERT_TRUE(WaitDocument(8, "/noicon"));
    // The new tab inherits the opener's gear (0x4ED with the opener as source).
    bool inherited = false;
    for (const auto& m : frame_.Messages(P::WM_LUMOBA_GEAR_INHERIT))
        if (m.wParam == 8 && m.lParam == 7) inherited = true;
    EXPECT_TRUE(inherited);
    // An ordinary tab's new window must not also be handed to the frame.
    EXPECT_TRUE(frame_.Copies(P::CD_OPEN_IN_NEW_TAB, 0).empty());
}

TEST_F(WebWindowTest, NewWindowOfAnInternalTabGoesToTheFrame) {
    AllowTestSitePopups();
    // The same page opened as tab 3 hands the new window's address to the frame instead of opening
    // a tab.
    ASSERT_NE(Open(3, "/opener"), nullptr);
    ASSERT_TRUE(SpinUntil([&] { return !frame_.Copies(P::CD_OPEN_IN_NEW_TAB, 0).empty(); }));
    EXPECT_EQ(frame_.Copies(P::CD_OPEN_IN_NEW_TAB, 0)[0].payload, Url("/noicon"));
    // A 300 ms wait that runs the main loop, so a wrong registration would have time to arrive.
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(frame_.Messages(P::WM_LUMOBA_REGISTER_TAB).size(), 1u);
    EXPECT_TRUE(frame_.Copies(P::CD_NEW_TAB_ID, 3).empty());
}

TEST_F(WebWindowTest, NewTabRefusedByTheFrameOpensNothing) {
    AllowTestSitePopups();
    // The frame now answers the id request with 1, which the web window must treat as a refusal.
    frame_.nextTabId = 1;  // the frame could not add a button
    ASSERT_NE(Open(7, "/opener"), nullptr);
    ASSERT_TRUE(SpinUntil([&] { return !frame_.Copies(P::CD_NEW_TAB_ID, 7).empty(); }));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(frame_.Messages(P::WM_LUMOBA_REGISTER_TAB).size(), 1u);
}

TEST_F(WebWindowTest, NewWindowsWithoutAClickAreRefusedAndReportedInFewMessages) {
    // The list is still empty from SetUp, so each of the page's 200 window.open calls returns null
    // and the title reads opened:0.
    ASSERT_NE(Open(7, "/popups"), nullptr);
    ASSERT_TRUE(WaitTitle(7, "opened:0")) << frame_.Dump();
    // Every refused window is counted, for the page's site, in a report or two.
    unsigned total = 0;
    std::vector<Message> reports;
    ASSERT_TRUE(SpinUntil([&] {
        // Each report's JSON count is summed until all 200 refusals are accounted for; at most
        // three reports may carry them.
        reports = frame_.Copies(P::CD_POPUP_BLOCKED, 7);
        total = 0;
        for (const auto& m : reports)
            if (auto json = Platform::ParseJson(m.payload)) total += (*json)["count"].asUInt();
        return total == 200;
    })) << total;
    EXPECT_LE(reports.size(), 3u);
    for (const auto& m : reports) {
        const auto json = Platform::ParseJson(m.payload);
        ASSERT_TRUE(json && json->isObject()) << m.payload;
        EXPECT_EQ((*json)["site"].asString(), Site());
    }
    EXPECT_TRUE(frame_.Copies(P::CD_NEW_TAB_ID, 7).empty());
    EXPECT_EQ(frame_.Messages(P::WM_LUMOBA_REGISTER_TAB).size(), 1u);

    // Once the frame allows the site (copy-data 1126), the page opens its windows.
    SendText(host_->Find(7)->window(), P::CD_WEB_POPUP_SITES, "[\"" + Site() + "\"]");
    SendText(host_->Find(7)->window(), P::CD_WEB_NAVIGATE, Url("/opener"));
    ASSERT_TRUE(SpinUntil([&] { return !frame_.Copies(P::CD_NEW_TAB_ID, 7).empty(); }));
    // A list that is not a JSON array leaves the one before.
    SendText(host_->Find(7)->window(), P::CD_WEB_POPUP_SITES, "{\"not\": \"a list\"}");
    // The bad list is ignored and the earlier allowance still holds.
    EXPECT_TRUE(IsPopupSiteAllowed(Site()));
}

TEST_F(WebWindowTest, OnePressOfTheUserOpensOneWindow) {
    auto* core = Open(7, "/noicon");
    ASSERT_NE(core, nullptr);
    std::vector<std::pair<std::string, unsigned>> reports;
    // Drives the guard directly, without page script. Refusals are collected as (site, count)
    // pairs.
    PopupGuard guard(core->view(), [&](const std::string& site, unsigned count) {
        reports.emplace_back(site, count);
    });
    const std::string page = Url("/noicon");
    struct Step {
        const char* what;
        std::function<void()> before;
        bool engineGesture;
        std::string opener;
        bool opens;
    };
    auto press = [&] { PressKey(core->view(), GDK_KEY_a, GdkModifierType(0)); };
    // Traced: a press allows one open and is then used up. When the engine sees no gesture, the
    // press stays unused and the next gesture-backed call takes it. An allowed site needs no
    // press. That makes 4 refusals: steps 1, 3, 4 and 8.
    const Step steps[] = {
        {"no press yet", nullptr, true, page, false},
        {"a key press", press, true, page, true},
        {"the same press again", nullptr, true, page, false},
        {"a press, but the engine saw no gesture", press, false, page, false},
        {"that press is still unused", nullptr, true, page, true},
        {"a page without a web address", press, true, "about:blank", true},
        {"allowed site without a press", [] { SetAllowedPopupSites("[\"http://ok.example\"]"); },
         false, "http://ok.example/game", true},
        {"another site is not", nullptr, false, page, false},
    };
    int refused = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Step 7's action changes the allowed-site list, which holds for the final step too.
        if (s.before) s.before();
        EXPECT_EQ(guard.MayOpen(s.engineGesture, s.opener), s.opens);
        refused += s.opens ? 0 : 1;
    }
    // The refusals reach the report from the main loop, the first at once.
    ASSERT_TRUE(SpinUntil([&] {
        unsigned sum = 0;
        for (const auto& r : reports) sum += r.second;
        return sum == static_cast<unsigned>(refused);
    }));
    // The page's origin is reported as the site of the first refusal.
    EXPECT_EQ(reports.front().first, Site());
}

TEST_F(WebWindowTest, ScriptCallsCarryTextAsValues) {
    auto* core = Open(7, "/script");
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(WaitDocument(7, "/script"));
    // Text with a quote, a parenthesis, a call and a closing script tag. It would run pwned() if
    // it were spliced into script source.
    const std::string hostile = "x'); pwned(); ('\"</script>";
    SendText(core->window(), P::CD_WEB_OPEN_DIALOG, hostile);
    // The title shows the text unchanged, so it reached openDialog as a string value.
    ASSERT_TRUE(WaitTitle(7, "dialog:" + hostile));

    SendText(core->window(), P::CD_WEB_CALL_FUNCTION,
             R"({"func":"show","params":{"t":"'); pwned(); ('"}})");
    // The params object reaches show() as its JSON text, as the title shows.
    ASSERT_TRUE(WaitTitle(7, R"(show:{"t":"'); pwned(); ('"})"));

    // A name that is not a plain script name, and malformed payloads, are dropped.
    SendText(core->window(), P::CD_WEB_CALL_FUNCTION, R"({"func":"pwned();show","params":1})");
    SendText(core->window(), P::CD_WEB_CALL_FUNCTION, "{not json");
    SendText(core->window(), P::CD_WEB_CALL_FUNCTION, R"({"func":"noSuchFunction"})");
    // The guide message's wParam 1 reaches the page as the boolean true. Waiting for its title
    // gives the dropped calls time to act before the pwned check.
    Platform::SendMessage(core->window(), P::WM_LUMOBA_WEB_GUIDE, 1, 0);
    ASSERT_TRUE(WaitTitle(7, "guide:boolean:true")) << frame_.Dump();
    EXPECT_FALSE(frame_.HasCopy(P::CD_TITLE, 7, "pwned"));

    SendText(core->window(), P::CD_WEB_SET_ELEMENT_VALUE,
             R"({"elId":"dir","filepath":"/home/u/游戏 '\""})");
    SendText(core->window(), P::CD_WEB_CALL_FUNCTION,
             R"({"func":"show","params":"probe"})");  // a later call sees the value
    ASSERT_TRUE(WaitTitle(7, "show:\"probe\""));
    GError* error = nullptr;
    bool checked = false;
    std::string value;
    webkit_web_view_evaluate_javascript(
        core->view(), "document.getElementById('dir').value", -1, nullptr, nullptr, nullptr,
        [](GObject* v, GAsyncResult* r, gpointer data) {
            auto* out = static_cast<std::pair<bool*, std::string*>*>(data);
            JSCValue* js =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(v), r, nullptr);
            if (js) {
                char* s = jsc_value_to_string(js);
                *out->second = s;
                g_free(s);
                g_object_unref(js);
            }
            *out->first = true;
            delete out;
        },
        new std::pair<bool*, std::string*>(&checked, &value));
    ASSERT_TRUE(SpinUntil([&] { return checked; }));
    EXPECT_EQ(value, "/home/u/游戏 '\"");
    g_clear_error(&error);
}

TEST_F(WebWindowTest, FavouriteRecordAndClosingScript) {
    auto* core = Open(7, "/closer");
    ASSERT_NE(core, nullptr);
    // The title is only set after window.close(), so seeing it means the tab survived the call.
    ASSERT_TRUE(WaitTitle(7, "still here"));  // window.close() did not close the tab
    EXPECT_NE(host_->Find(7), nullptr);
    Platform::SendMessage(core->window(), P::WM_LUMOBA_WEB_COMMAND, P::kWebCommandAddFavourite, 0);
    ASSERT_TRUE(SpinUntil([&] { return !frame_.Copies(P::CD_ADD_FAVOURITE, 0).empty(); }));
    const std::string record = frame_.Copies(P::CD_ADD_FAVOURITE, 0)[0].payload;
    // A fixed-size record: the URL as a NUL-terminated string at offset 0 and the title at offset
    // 2048.
    ASSERT_EQ(record.size(), P::kFavouriteRecordBytes);
    EXPECT_EQ(std::string(record.c_str()), Url("/closer"));
    EXPECT_EQ(std::string(record.c_str() + 2048), "still here");
}

TEST_F(WebWindowTest, HotKeyPressSendsItsIndex) {
    auto* core = Open(7, "/noicon");
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(WaitDocument(7, "/noicon"));
    // The table sets entry 3 and the notice adds entry 2. Each pair of flag and key code matches
    // one of the presses below.
    SendText(core->window(), P::CD_WEB_HOTKEY_TABLE, R"([{"hotKeyIndex":3,"flag":8,"vk":82}])");
    SendText(core->window(), P::CD_WEB_HOTKEY_NOTICE, R"({"hotKeyIndex":2,"flag":12,"vk":83})");

    auto press = [&](guint keyval, GdkModifierType state) {
        return PressKey(core->view(), keyval, state);
    };
    // Each press is handled because the frame answers the key command with 0, meaning consumed.
    EXPECT_TRUE(press(GDK_KEY_r, GDK_CONTROL_MASK));
    EXPECT_TRUE(press(GDK_KEY_S, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    press(GDK_KEY_x, static_cast<GdkModifierType>(0));  // a plain letter: no command
    EXPECT_TRUE(press(GDK_KEY_n, GDK_CONTROL_MASK));
    std::vector<std::pair<Platform::WPARAM, Platform::LPARAM>> commands;
    for (const auto& m : frame_.Messages(P::WM_LUMOBA_KEY_COMMAND))
        commands.emplace_back(m.wParam, m.lParam);
    // A matched hot key sends its key code and table index. Ctrl+N, which is in neither table,
    // sends the new-tab command.
    const std::vector<std::pair<Platform::WPARAM, Platform::LPARAM>> expected = {
        {82, 3}, {83, 2}, {78, P::kKeyNewTab}};
    EXPECT_EQ(commands, expected);
    // All four presses, the plain letter included, ask whether this is the current tab.
    EXPECT_EQ(frame_.Messages(P::WM_LUMOBA_IS_CURRENT_TAB).size(), 4u);
}

// Web processes started by this test process (direct children named WebKitWebProcess).
std::vector<pid_t> OwnWebProcesses() {
    // Scans /proc for processes whose parent is this test. The name in stat is cut to 15
    // characters, hence "WebKitWebProces". It sits in parentheses and may contain spaces, so
    // parsing starts after the last ')', where state and parent id come next.
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos || line.find("WebKitWebProces") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid;
        rest >> state >> ppid;
        if (ppid == ::getpid()) out.push_back(std::stoi(name));
    }
    return out;
}

TEST_F(WebWindowTest, KilledWebProcessShowsPageGoneAndKeepsTheTab) {
    auto* core = Open(7, "/titled");
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(WaitDocument(7, "/titled"));
    const auto pids = OwnWebProcesses();
    ASSERT_FALSE(pids.empty());
    // Every web process of this test is killed, so the tab's page process is surely among them.
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
    // The tab shows its page-stopped title while its window and host entry stay the same.
    ASSERT_TRUE(WaitTitle(7, "页面已停止"));
    EXPECT_TRUE(Platform::IsWindow(core->window()));
    EXPECT_EQ(host_->Find(7), core);
    // The tab can load pages again.
    frame_.got.clear();
    // The same window can load again after the crash, which the new page's title shows.
    SendText(core->window(), P::CD_WEB_NAVIGATE, Url("/noicon"));
    ASSERT_TRUE(WaitTitle(7, "No icon"));
}

TEST_F(WebWindowTest, HungPageIsEndedAfterConfirmationAndReported) {
    std::vector<int> asked;
    // The confirm callback records which tab was asked about and answers yes.
    HungPageWatch::Install([&](const App::WatchEntry& entry) {
        asked.push_back(entry.tabId);
        return true;
    });
    auto* watchdog = App::_Core_PreventDisater::GetInstance();
    watchdog->frameWindow = frame_.hwnd();
    // The watchdog checks every 200 ms.
    watchdog->Start(std::chrono::milliseconds(200));
    auto* core = Open(7, "/hang");
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(WaitTitle(7, "Hang"));
    // The engine notices an unresponsive page when it waits for it, as for input.
    SpinUntil([] { return false; }, 800);
    PressKey(core->view(), GDK_KEY_a, static_cast<GdkModifierType>(0));
    ASSERT_TRUE(SpinUntil([&] { return !frame_.Copies(P::CD_HUNG_TERMINATED, 7).empty(); }, 30000));
    EXPECT_EQ(frame_.Copies(P::CD_HUNG_TERMINATED, 7)[0].payload, Url("/hang"));
    EXPECT_EQ(asked, std::vector<int>{7});
    ASSERT_TRUE(WaitTitle(7, "页面已停止"));
    EXPECT_EQ(host_->Find(7), core);
    // Ending the hung page keeps the tab, so there is still one web thread.
    EXPECT_EQ(App::Core_WebThreadMgr::GetInstance()->WebThreadCount(), 1u);
    // Both singletons are torn down so later tests start without a watch or watchdog.
    HungPageWatch::Shutdown();
    App::_Core_PreventDisater::Destroy();
}

TEST_F(WebWindowTest, HungPageIsAskedAboutInItsOwnPageAndCancelWaits) {
    // With no callback, the question is shown over the page itself. It appears after 1500 ms of
    // unresponsiveness.
    HungPageWatch::Install({}, std::chrono::milliseconds(1500));
    auto* watchdog = App::_Core_PreventDisater::GetInstance();
    watchdog->frameWindow = frame_.hwnd();
    watchdog->Start(std::chrono::milliseconds(200));
    auto* core = Open(8, "/hang");
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(WaitTitle(8, "Hang"));
    SpinUntil([] { return false; }, 800);
    PressKey(core->view(), GDK_KEY_a, static_cast<GdkModifierType>(0));
    const Platform::HWND window = core->window();
    ASSERT_TRUE(SpinUntil([&] { return HungPageWatch::IsAsking(window); }, 30000));
    // The question sits over the page, not in a window of its own.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) EXPECT_FALSE(GTK_IS_MESSAGE_DIALOG(l->data));
    g_list_free(toplevels);
    // The view's parent is an overlay, where the question is shown.
    EXPECT_TRUE(GTK_IS_OVERLAY(gtk_widget_get_parent(GTK_WIDGET(core->view()))));

    // Cancel waits; the page is asked again after another spell.
    HungPageWatch::Answer(window, false);
    EXPECT_FALSE(HungPageWatch::IsAsking(window));
    // Cancel starts a new wait, and 500 ms is shorter than the 1500 ms before a new question.
    SpinUntil([] { return false; }, 500);
    EXPECT_FALSE(HungPageWatch::IsAsking(window)) << "asked again before a new spell";
    EXPECT_TRUE(frame_.Copies(P::CD_HUNG_TERMINATED, 8).empty());
    ASSERT_TRUE(SpinUntil([&] { return HungPageWatch::IsAsking(window); }, 30000));

    // OK ends the web process and tells the frame.
    HungPageWatch::Answer(window, true);
    ASSERT_TRUE(SpinUntil([&] { return !frame_.Copies(P::CD_HUNG_TERMINATED, 8).empty(); }, 30000));
    EXPECT_FALSE(HungPageWatch::IsAsking(window));
    ASSERT_TRUE(WaitTitle(8, "页面已停止"));
    HungPageWatch::Shutdown();
    App::_Core_PreventDisater::Destroy();
}

TEST_F(WebWindowTest, SpareWindowTakesATabAndReportsUnderItsNewId) {
    // A window under the spare id, with an empty address.
    ASSERT_TRUE(App::Core_WebThreadMgr::GetInstance()->CreateWebThread(P::kSpareTabId, "", 0, -1,
                                                                       "", false, {}));
    auto* spare = host_->Find(P::kSpareTabId);
    ASSERT_NE(spare, nullptr);
    auto reg = frame_.Messages(P::WM_LUMOBA_REGISTER_TAB);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(Platform::LOWORD(reg[0].lParam), P::kSpareTabId);
    // Waiting for a tab, the spare loads nothing (it would stay in the tab's history).
    SpinUntil([] { return false; }, 300);
    EXPECT_TRUE(frame_.Copies(P::CD_LOADING_STARTED, P::kSpareTabId).empty()) << frame_.Dump();

    // An ordinary window is not a spare and refuses.
    auto* ordinary = Open(7, "/titled");
    ASSERT_NE(ordinary, nullptr);
    EXPECT_EQ(Platform::SendCopyData(ordinary->window(), P::CD_WEB_ADOPT_TAB, 9, Url("/titled")),
              0);

    // Adoption answers 1 and renames the spare to tab 9 everywhere: its own id, the host's index
    // and the thread manager. It then registers again and loads the address it was given.
    EXPECT_EQ(Platform::SendCopyData(spare->window(), P::CD_WEB_ADOPT_TAB, 9, Url("/titled")), 1);
    EXPECT_EQ(spare->tabId(), 9);
    EXPECT_EQ(host_->Find(9), spare);
    EXPECT_TRUE(App::Core_WebThreadMgr::GetInstance()->FindWebThread(9).has_value());
    reg = frame_.Messages(P::WM_LUMOBA_REGISTER_TAB);
    ASSERT_EQ(reg.size(), 3u);  // the spare, tab 7, then the spare again as tab 9
    EXPECT_EQ(reg[2].wParam, spare->window());
    EXPECT_EQ(Platform::LOWORD(reg[2].lParam), 9);
    ASSERT_TRUE(WaitDocument(9, "/titled")) << frame_.Dump();
    EXPECT_TRUE(WaitTitle(9, "Hello Tab"));

    // Once it is a tab, it is no spare any more.
    EXPECT_EQ(Platform::SendCopyData(spare->window(), P::CD_WEB_ADOPT_TAB, 10, Url("/titled")), 0);
    EXPECT_EQ(spare->tabId(), 9);
}

// ---- The page under windows that close --------------------------------------------

constexpr guint32 kSolidPage = 0x3080c0;

// The screen's colour at (x, y) as 0xRRGGBB.
guint32 ScreenPixel(int x, int y) {
    // One pixel read from the root window. If it cannot be read, 0xffffffff is returned, which no
    // 24-bit colour equals, so the caller's check fails.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (!pixbuf) return 0xffffffff;
    const guint8* p = gdk_pixbuf_read_pixels(pixbuf);
    const guint32 rgb = static_cast<guint32>(p[0]) << 16 | p[1] << 8 | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

// True when every sample of a 5 x 5 grid over `r` (screen coordinates) shows `rgb`.
bool ShowsColour(const GdkRectangle& r, guint32 rgb) {
    // Samples sit 1 pixel inside the edges. For a width of 560 the step is 557 * i / 4, giving x
    // offsets 1, 140, 279, 418 and 558.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (ScreenPixel(r.x + 1 + (r.width - 3) * i / 4, r.y + 1 + (r.height - 3) * j / 4) !=
                rgb)
                return false;
    return true;
}

// The frame's page area: the tab's plug in a socket of a window of its own.
class StandInPageArea {
  public:
    // `display` (owned) is a display connection of this area's own: it embeds the
    // plug the way the frame's process does, where one connection would take the
    // plug in as an ordinary child.
    StandInPageArea(_New_ActiveCoreImpl& core, GdkDisplay* display)
        : core_(core), display_(display) {
        // A 900x600 top-level window at the screen origin, holding a GtkFixed that positions the
        // socket the plug is added to.
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_screen(GTK_WINDOW(window_), gdk_display_get_default_screen(display_));
        gtk_window_move(GTK_WINDOW(window_), 0, 0);
        gtk_window_set_default_size(GTK_WINDOW(window_), 900, 600);
        fixed_ = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window_), fixed_);
        socket_ = gtk_socket_new();
        gtk_fixed_put(GTK_FIXED(fixed_), socket_, 0, 0);
        gtk_widget_show_all(window_);
        gtk_socket_add_id(GTK_SOCKET(socket_), gtk_plug_get_id(GTK_PLUG(core.plug())));
    }
    ~StandInPageArea() {
        gtk_widget_destroy(window_);
        // The display was opened for this area alone and is closed here, after its window.
        gdk_display_close(display_);
    }
    StandInPageArea(const StandInPageArea&) = delete;
    StandInPageArea& operator=(const StandInPageArea&) = delete;

    // Moves the page like the frame does and tells the web window its size.
    void Place(int x, int y, int width, int height) {
        gtk_fixed_move(GTK_FIXED(fixed_), socket_, x, y);
        gtk_widget_set_size_request(socket_, width, height);
        const Platform::RECT r{x, y, x + width, y + height};
        Platform::SendCopyData(core_.window(), P::CD_WEB_PLACE, 0, &r, sizeof r);
        // Only the size is kept; OnScreen takes the origin from the socket's window.
        size_ = {0, 0, width, height};
    }
    // The page's rectangle on the screen, once it is there.
    GdkRectangle OnScreen() const {
        // Until the socket has a window, the rectangle starts at 0,0.
        GdkRectangle r = size_;
        if (GdkWindow* w = gtk_widget_get_window(socket_)) gdk_window_get_origin(w, &r.x, &r.y);
        return r;
    }

  private:
    _New_ActiveCoreImpl& core_;
    GdkDisplay* display_ = nullptr;
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    GtkWidget* socket_ = nullptr;
    GdkRectangle size_{};
};

TEST_F(WebWindowTest, PartOfThePageUnderAClosedWindowIsRedrawn) {
    auto* core = Open(7, "/solid");
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(WaitDocument(7, "/solid"));
    // A second connection to the same display, so the plug is embedded across connections the way
    // the frame's process embeds it.
    GdkDisplay* display = gdk_display_open(gdk_display_get_name(gdk_display_get_default()));
    ASSERT_NE(display, nullptr);
    StandInPageArea area(*core, display);
    area.Place(0, 0, 800, 500);
    ASSERT_TRUE(SpinUntil([&] { return ShowsColour(area.OnScreen(), kSolidPage); }));
    // The page area shrinks and moves, as when a side panel opens.
    area.Place(250, 40, 560, 420);
    ASSERT_TRUE(SpinUntil([&] {
        const GdkRectangle r = area.OnScreen();
        // x >= 250 makes sure the move has happened before the colour is trusted.
        return r.x >= 250 && ShowsColour(r, kSolidPage);
    }));
    const GdkRectangle page = area.OnScreen();

    // Windows over parts of the page (page coordinates), none centred on it.
    const struct {
        const char* what;
        GdkRectangle rect;
    } covers[] = {
        {"near the top", {60, 20, 300, 80}},
        {"near the bottom", {200, 330, 150, 70}},
        {"small, left of the middle", {40, 150, 40, 40}},
        {"across the upper half", {0, 100, 560, 60}},
    };
    // Each cover must first hide part of the page. After it closes, that part and then the whole
    // page must show the page colour again.
    for (const auto& cover : covers) {
        SCOPED_TRACE(cover.what);
        const GdkRectangle r{page.x + cover.rect.x, page.y + cover.rect.y, cover.rect.width,
                             cover.rect.height};
        GtkWidget* popup = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_move(GTK_WINDOW(popup), r.x, r.y);
        gtk_widget_set_size_request(popup, r.width, r.height);
        gtk_widget_show(popup);
        ASSERT_TRUE(SpinUntil([&] { return !ShowsColour(r, kSolidPage); }, 5000));
        gtk_widget_destroy(popup);
        EXPECT_TRUE(SpinUntil([&] { return ShowsColour(r, kSolidPage); }, 5000));
        EXPECT_TRUE(ShowsColour(page, kSolidPage));
    }
}

}  // namespace
}  // namespace Lumoba::Web
