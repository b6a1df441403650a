// Downloads of real web windows against a stand-in frame window: what the frame is
// told, which files appear in the download folder, and the question about a
// download that a page started by itself.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_web_thread_mgr.h"
#include "browser/hung_page_watch.h"
#include "browser/user_gesture_mark.h"
#include "browser/wb_down_load_manager.h"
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

// Small body sent in one write; the tests compare saved files with it and expect the last progress
// report to give 3000 as both received and total.
const std::string kGameBody(3000, 'g');
// 6 MiB is 6291456 bytes, or 96 slices of 64 KiB with a 5 ms pause after each, so the transfer
// lasts at least about 480 ms; that leaves time to see progress, cancel mid-way and count progress
// reports.
constexpr std::size_t kBigBytes = 6 * 1024 * 1024;

// /game.bin an attachment; /big.bin a large one sent in slices; /broken.bin
// promises more than it sends; /auto a page that starts a download by itself.
class Handler : public Poco::Net::HTTPRequestHandler {
  public:
    // Each request is routed by its path alone. A URI without '?' gives npos from find, and substr
    // keeps the whole URI. no-store keeps a repeated request for the same file from being answered
    // from a cache.
    void handleRequest(Poco::Net::HTTPServerRequest& req,
                       Poco::Net::HTTPServerResponse& resp) override {
        const std::string path = req.getURI().substr(0, req.getURI().find('?'));
        resp.set("Cache-Control", "no-store");
        if (path == "/auto") {
            resp.setContentType("text/html");
            // The script navigates after 50 ms with no user input, so the download it starts
            // carries no gesture mark.
            resp.send() << "<html><head><title>Auto</title></head><body><script>"
                           "setTimeout(() => { location.href = '/game.bin'; }, 50);"
                           "</script></body></html>";
        } else if (path == "/page") {
            resp.setContentType("text/html");
            resp.send() << "<html><head><title>Page</title></head><body>page</body></html>";
        } else if (path == "/game.bin" || path == "/big.bin" || path == "/broken.bin") {
            resp.setContentType("application/octet-stream");
            // The offered filename is the path without its leading slash, e.g. "/big.bin" gives
            // "big.bin"; the names in reports and in the folder come from it.
            resp.set("Content-Disposition", "attachment; filename=\"" + path.substr(1) + "\"");
            if (path == "/game.bin") {
                resp.setContentLength(static_cast<std::streamsize>(kGameBody.size()));
                resp.send() << kGameBody;
            } else if (path == "/big.bin") {
                resp.setContentLength(static_cast<std::streamsize>(kBigBytes));
                auto& out = resp.send();
                const std::string slice(64 * 1024, 'b');
                // 6291456 is an exact multiple of 65536, so the loop writes exactly the declared
                // length. The flush after each slice lets the client receive the body piece by
                // piece.
                for (std::size_t sent = 0; sent < kBigBytes; sent += slice.size()) {
                    out << slice;
                    out.flush();
                    Poco::Thread::sleep(5);
                }
            } else {
                // With keep-alive off, the connection closes when the handler returns. The
                // response declares 1,000,000 bytes but sends 20,000, so the client sees a short
                // body and the download fails.
                resp.setKeepAlive(false);
                resp.setContentLength(1000000);
                auto& out = resp.send();
                out << std::string(20000, 'x');
                out.flush();
                // Holds the connection open after the partial data, so the download has begun
                // receiving before the body is cut off.
                Poco::Thread::sleep(200);
                // The connection closes with most of the body missing.
            }
        } else {
            // Any other path gets a 404.
            resp.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            resp.send() << "not found";
        }
    }
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        // A fresh handler serves each request; the Poco server deletes it when the request is
        // done.
        return new Handler;
    }
};

// One download message as the frame receives it: code is the message kind taken from wParam, tab
// comes from dwData, and json is the parsed payload.
struct Report {
    Platform::WPARAM code = 0;
    std::int64_t tab = 0;
    Json::Value json;
};

// Records the download reports it gets.
class Frame {
  public:
    // The window callback returns 1 for every message. It records only copy-data messages whose
    // code lies between CD_DOWNLOAD_STARTED and CD_DOWNLOAD_DONE, so the progress code that the
    // tests look for must fall inside that range. Reports are appended in arrival order. A payload
    // that fails to parse fails the test but is still recorded, with empty json.
    Frame() {
        hwnd_ = Platform::CreateMessageWindow([this](HWND, Platform::UINT msg, Platform::WPARAM w,
                                                     Platform::LPARAM l) -> Platform::LRESULT {
            if (msg != Platform::WM_COPYDATA) return 1;
            const auto* cds = reinterpret_cast<const Platform::COPYDATASTRUCT*>(l);
            if (w < P::CD_DOWNLOAD_STARTED || w > P::CD_DOWNLOAD_DONE) return 1;
            // dwData carries the tab id of the download's owner.
            Report r{w, static_cast<std::int64_t>(cds->dwData), {}};
            const auto json = Platform::ParseJson(
                std::string_view(static_cast<const char*>(cds->lpData), cds->cbData));
            EXPECT_TRUE(json.has_value());
            if (json) r.json = *json;
            got.push_back(r);
            return 1;
        });
    }
    ~Frame() { Platform::DestroyMessageWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    // Filters by code and keeps arrival order, so index 0 is the first report of that kind since
    // got was last cleared.
    std::vector<Report> Of(Platform::WPARAM code) const {
        std::vector<Report> out;
        for (const auto& r : got)
            if (r.code == code) out.push_back(r);
        return out;
    }
    // Public so that tests can clear it between cases and count reports afresh.
    std::vector<Report> got;

  private:
    HWND hwnd_ = 0;
};

// Runs one non-blocking iteration of the default GLib main context, then sleeps 1 ms, until done
// is true; it returns false on timeout. Frame reports and WebKit callbacks arrive only while this
// pumps. With a predicate that is always false, it simply pumps for timeoutMs, so late writes or
// reports can show up before a test checks that they are absent.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// Uses the error_code overload, so a missing folder gives an empty set instead of throwing; it
// returns bare file names only.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
}

// Reads the whole file in binary; a missing file gives an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DownloadTest : public ::testing::Test {
  protected:
    // Per-suite setup: the temporary XDG folders hold every test's folder. GTK is initialised
    // before any WebKit object exists. Port 0 lets the OS pick a free port, which Url reads back
    // through server_->port(). The server takes ownership of the factory and the params.
    static void SetUpTestSuite() {
        root_ = new fs::path(Lumoba::Testing::UseTemporaryXdgFolders("lumoba_dl"));
        ASSERT_FALSE(root_->empty());
        gtk_init(nullptr, nullptr);
        Platform::AttachThreadToMainContext();
        server_ = new Poco::Net::HTTPServer(new Factory, Poco::Net::ServerSocket(0),
                                            new Poco::Net::HTTPServerParams);
        server_->start();
    }
    static void TearDownTestSuite() {
        // Passing true also aborts open connections, such as a slow big.bin transfer still
        // running, so shutdown does not wait for them.
        server_->stopAll(true);
        delete server_;
        fs::remove_all(*root_);
        delete root_;
    }

    // Each test gets its own folder, named after the test, so file checks see only that test's
    // downloads. downloads_ is built before host_, so its owner lookup returns nullopt while host_
    // is still null. TearDown destroys the objects in reverse order and releases the context last.
    void SetUp() override {
        folder_ = *root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
        context_ = webkit_web_context_new_ephemeral();
        downloads_ = std::make_unique<WBDownLoadManager>(
            context_,
            [this](WebKitWebView* view) -> std::optional<DownloadOwner> {
                const auto* core = host_ ? host_->FindByView(view) : nullptr;
                if (!core) return std::nullopt;
                return DownloadOwner{core->tabId(), core->frameWindow()};
            },
            folder_);
        WebWindowEnvironment env;
        env.context = context_;
        env.downloads = downloads_.get();
        env.watchHangs = false;
        host_ = std::make_unique<WebWindowHost>(env);
        // Routes the manager's reports to the Frame's window.
        App::Core_WebThreadMgr::GetInstance()->frameWindow = frame_.hwnd();
    }
    void TearDown() override {
        host_.reset();
        downloads_.reset();
        g_object_unref(context_);
        // Tears down the thread-manager instance that SetUp configured, so the next test starts
        // without this test's frame window or web threads.
        App::Core_WebThreadMgr::Destroy();
    }

    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
    }
    // Returns nullptr if the web thread cannot be created, or if the view has not finished loading
    // exactly this URL within 20 s.
    _New_ActiveCoreImpl* Open(int tabId, const std::string& path) {
        if (!App::Core_WebThreadMgr::GetInstance()->CreateWebThread(tabId, Url(path), 0, -1, "",
                                                                    false, {}))
            return nullptr;
        auto* core = host_->Find(tabId);
        // The user acts in a page that has loaded: a new load issued while the first
        // one is still starting may replace it before the engine sees it.
        if (core && !SpinUntil([&] {
                const gchar* uri = webkit_web_view_get_uri(core->view());
                return !webkit_web_view_is_loading(core->view()) && uri &&
                       std::string(uri) == Url(path);
            }))
            return nullptr;
        return core;
    }
    // The user asks for `path` in the page of `core` (as a click on a link does).
    void UserDownloads(_New_ActiveCoreImpl* core, const std::string& path) {
        // The mark is set before the load, so the manager treats the download as started by the
        // user and asks no question.
        MarkUserGesture(core->view());
        webkit_web_view_load_uri(core->view(), Url(path).c_str());
    }
    // Counts done reports cumulatively since got was last cleared, so callers pass a running
    // total.
    bool WaitDone(std::size_t count) {
        return SpinUntil([&] { return frame_.Of(P::CD_DOWNLOAD_DONE).size() >= count; });
    }
    // Sends the decision to the core's window, with the download id in dwData and the answer text,
    // "save" or "cancel", as the payload.
    void Answer(_New_ActiveCoreImpl* core, std::uint64_t id, const std::string& answer) {
        Platform::SendCopyData(core->window(), P::CD_WEB_DOWNLOAD_DECISION, id, answer);
    }

    static fs::path* root_;
    static Poco::Net::HTTPServer* server_;
    Frame frame_;
    fs::path folder_;
    WebKitWebContext* context_ = nullptr;
    std::unique_ptr<WBDownLoadManager> downloads_;
    std::unique_ptr<WebWindowHost> host_;
};

fs::path* DownloadTest::root_ = nullptr;
Poco::Net::HTTPServer* DownloadTest::server_ = nullptr;

// The pre-made "game (1).bin" must survive untouched. The first download takes game.bin; the
// second finds both game.bin and "game (1).bin" taken and takes "game (2).bin".
TEST_F(DownloadTest, UserDownloadIsShownAndNeverOverwrites) {
    auto* core = Open(7, "/page");
    ASSERT_NE(core, nullptr);
    std::ofstream(folder_ / "game (1).bin") << "kept";

    UserDownloads(core, "/game.bin");
    ASSERT_TRUE(WaitDone(1));
    UserDownloads(core, "/game.bin");
    ASSERT_TRUE(WaitDone(2));

    // Started without a question, under the reserved names, both reported done.
    const auto started = frame_.Of(P::CD_DOWNLOAD_STARTED);
    ASSERT_EQ(started.size(), 2u);
    const auto done = frame_.Of(P::CD_DOWNLOAD_DONE);
    const char* names[] = {"game.bin", "game (2).bin"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(started[i].tab, 7);
        EXPECT_FALSE(started[i].json["ask"].asBool());
        EXPECT_EQ(started[i].json["name"].asString(), names[i]);
        EXPECT_EQ(started[i].json["folder"].asString(), folder_.string());
        // Each done report is matched to its started report by id.
        EXPECT_EQ(done[i].json["id"], started[i].json["id"]);
        EXPECT_TRUE(done[i].json["ok"].asBool());
        EXPECT_EQ(done[i].json["name"].asString(), names[i]);
        EXPECT_EQ(Read(folder_ / names[i]), kGameBody);
    }
    EXPECT_NE(started[0].json["id"], started[1].json["id"]);
    EXPECT_EQ(Read(folder_ / "game (1).bin"), "kept");
    EXPECT_EQ(FilesIn(folder_),
              (std::set<std::string>{"game.bin", "game (1).bin", "game (2).bin"}));

    // The last progress tells the whole size.
    const auto progress = frame_.Of(P::CD_DOWNLOAD_PROGRESS);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().json["received"].asUInt64(), kGameBody.size());
    EXPECT_EQ(progress.back().json["total"].asUInt64(), kGameBody.size());
    // Both transfers have finished, so the manager holds no active download.
    EXPECT_EQ(downloads_->active(), 0u);
}

TEST_F(DownloadTest, DownloadWithoutGestureAsksFirst) {
    struct Case {
        const char* answer;
        bool saved;
    };
    // Each case opens /auto in a new tab number, 7 and then 8, and clears the reports, so index 0
    // is always that case's question.
    const Case cases[] = {{"cancel", false}, {"save", true}};
    int tab = 7;
    std::size_t doneCount = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        frame_.got.clear();
        doneCount = 0;
        auto* core = Open(tab, "/auto");
        ASSERT_NE(core, nullptr);
        ASSERT_TRUE(SpinUntil([&] { return !frame_.Of(P::CD_DOWNLOAD_STARTED).empty(); }));
        const Report ask = frame_.Of(P::CD_DOWNLOAD_STARTED)[0];
        EXPECT_EQ(ask.tab, tab);
        EXPECT_TRUE(ask.json["ask"].asBool());
        EXPECT_EQ(ask.json["name"].asString(), "game.bin");
        // Nothing is written while the question is open.
        SpinUntil([] { return false; }, 300);
        EXPECT_TRUE(FilesIn(folder_).empty());
        EXPECT_TRUE(frame_.Of(P::CD_DOWNLOAD_DONE).empty());

        const std::uint64_t id = ask.json["id"].asUInt64();
        // An answer naming another tab's download changes nothing.
        EXPECT_FALSE(downloads_->Decide(tab + 1, id, true));
        Answer(core, id, c.answer);
        ASSERT_TRUE(WaitDone(++doneCount));
        const Report done = frame_.Of(P::CD_DOWNLOAD_DONE).back();
        EXPECT_EQ(done.json["ok"].asBool(), c.saved);
        if (c.saved) {
            EXPECT_EQ(Read(folder_ / "game.bin"), kGameBody);
            // Told again, now as saving, with the final name.
            const auto started = frame_.Of(P::CD_DOWNLOAD_STARTED);
            // The first started report is the question; the second is the start of saving.
            ASSERT_EQ(started.size(), 2u);
            EXPECT_FALSE(started[1].json["ask"].asBool());
        } else {
            EXPECT_EQ(done.json["error"].asString(), "cancelled");
            EXPECT_TRUE(FilesIn(folder_).empty());
        }
        ++tab;
    }
}

TEST_F(DownloadTest, FailedDownloadLeavesNoFileUnderItsName) {
    auto* core = Open(7, "/page");
    ASSERT_NE(core, nullptr);
    // The short response from /broken.bin must end in a done report with ok false and a non-empty
    // error.
    UserDownloads(core, "/broken.bin");
    ASSERT_TRUE(WaitDone(1));
    const Report done = frame_.Of(P::CD_DOWNLOAD_DONE)[0];
    EXPECT_FALSE(done.json["ok"].asBool());
    EXPECT_FALSE(done.json["error"].asString().empty());
    SpinUntil([] { return false; }, 300);
    EXPECT_FALSE(fs::exists(folder_ / "broken.bin")) << *FilesIn(folder_).begin();
}

// The first transfer measures the elapsed time to bound the progress reports, e.g. 1000 ms allows
// at most 1000/250+2 = 6. The second transfer finds big.bin already present, takes "big (1).bin",
// and is cancelled once progress shows it running.
TEST_F(DownloadTest, RunningDownloadCanBeCancelledAndProgressIsBounded) {
    auto* core = Open(7, "/page");
    ASSERT_NE(core, nullptr);
    const auto begin = std::chrono::steady_clock::now();
    UserDownloads(core, "/big.bin");
    ASSERT_TRUE(WaitDone(1));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - begin)
                        .count();
    EXPECT_TRUE(frame_.Of(P::CD_DOWNLOAD_DONE)[0].json["ok"].asBool());
    EXPECT_EQ(fs::file_size(folder_ / "big.bin"), kBigBytes);
    // At most one report per interval, plus the final one.
    const auto reports = frame_.Of(P::CD_DOWNLOAD_PROGRESS).size();
    EXPECT_LE(reports, static_cast<std::size_t>(ms / 250 + 2)) << ms << " ms";

    // The user dismisses a running download: it stops and leaves no file.
    frame_.got.clear();
    UserDownloads(core, "/big.bin");
    ASSERT_TRUE(SpinUntil([&] { return !frame_.Of(P::CD_DOWNLOAD_PROGRESS).empty(); }));
    const auto id = frame_.Of(P::CD_DOWNLOAD_STARTED)[0].json["id"].asUInt64();
    EXPECT_EQ(frame_.Of(P::CD_DOWNLOAD_STARTED)[0].json["name"].asString(), "big (1).bin");
    Answer(core, id, "cancel");
    ASSERT_TRUE(WaitDone(1));
    EXPECT_FALSE(frame_.Of(P::CD_DOWNLOAD_DONE)[0].json["ok"].asBool());
    SpinUntil([] { return false; }, 300);
    EXPECT_FALSE(fs::exists(folder_ / "big (1).bin"));
}

TEST_F(DownloadTest, NewViewsInheritOnlyAnInheritedGesture) {
    struct Case {
        const char* what;
        bool inherit;
    };
    const Case cases[] = {{"inherited", true}, {"not inherited", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // g_object_ref_sink takes ownership of the floating view reference, which the unref calls
        // at the end of each case release.
        auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
        {
            // The inherited-gesture state holds only while this scope object lives, so only a view
            // watched inside the block can pick it up.
            const InheritedUserGesture scope(c.inherit);
            WatchUserGestures(view);
        }
        EXPECT_EQ(HadRecentUserGesture(view), c.inherit);
        auto* later = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
        WatchUserGestures(later);  // the scope has ended
        EXPECT_FALSE(HadRecentUserGesture(later));
        g_object_unref(later);
        g_object_unref(view);
    }
}

// Closing the tab's window with WM_CLOSE must end an open question or a running transfer with a
// done report saying not ok, with no file written and no active download left. Each case uses a
// new tab number.
TEST_F(DownloadTest, DownloadsOfAClosedTabAreCancelledWithoutAFile) {
    struct Case {
        const char* what;
        bool ask;  // a question still open, or a transfer running
    };
    const Case cases[] = {{"asked", true}, {"running", false}};
    int tab = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame_.got.clear();
        auto* core = Open(tab, c.ask ? "/auto" : "/page");
        ASSERT_NE(core, nullptr);
        if (c.ask) {
            ASSERT_TRUE(SpinUntil([&] { return !frame_.Of(P::CD_DOWNLOAD_STARTED).empty(); }));
        } else {
            UserDownloads(core, "/big.bin");
            // Waiting for the first progress report ensures the transfer is actually running
            // before the window closes.
            ASSERT_TRUE(SpinUntil([&] { return !frame_.Of(P::CD_DOWNLOAD_PROGRESS).empty(); }));
        }
        Platform::SendMessage(core->window(), Platform::WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitDone(1));
        EXPECT_FALSE(frame_.Of(P::CD_DOWNLOAD_DONE)[0].json["ok"].asBool());
        SpinUntil([] { return false; }, 300);
        EXPECT_TRUE(FilesIn(folder_).empty());
        EXPECT_EQ(downloads_->active(), 0u);
        ++tab;
    }
}

}  // namespace
}  // namespace Lumoba::Web
