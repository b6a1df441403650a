// Cache and memory cleaning of a tab process's web context, with a real page of a
// local server that leaves a disk-cached style sheet, a cookie and local storage:
// clearing the cache removes the cached resources and keeps the cookie and the
// storage; releasing memory leaves the page working.
#include "browser/web_memory.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/gobject_ptr.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/xdg_folders.h"

namespace Lumoba::Web {
namespace {

using Testing::RunUntil;

// Two cacheable resources. /style.css is a style sheet; any other path gets the page, which also
// sets a cookie and writes local storage. That page's script sets the title to 'stored' last,
// which LoadPage waits for.
class Handler : public Poco::Net::HTTPRequestHandler {
  public:
    void handleRequest(Poco::Net::HTTPServerRequest& req,
                       Poco::Net::HTTPServerResponse& resp) override {
        if (req.getURI() == "/style.css") {
            resp.set("Cache-Control", "max-age=3600");
            resp.setContentType("text/css");
            resp.send() << "body { background: #eef; }";
            return;
        }
        resp.set("Cache-Control", "max-age=3600");
        resp.set("Set-Cookie", "kept=1; Max-Age=3600; Path=/");
        resp.setContentType("text/html");
        resp.send() << "<html><head><link rel=stylesheet href=/style.css><title>t</title></head>"
                       "<body><script>localStorage.setItem('kept','1');"
                       "document.title='stored';</script></body></html>";
    }
};

// The server calls this per request and takes ownership of each new Handler.
class Factory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        return new Handler;
    }
};

class WebMemoryTest : public Testing::TempXdgFolder {
  protected:
    // gtk_init_check fails the suite with an assertion where gtk_init would abort.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    void SetUp() override {
        TempXdgFolder::SetUp();
        // Port 0 makes the system pick a free port, read here before the socket is handed to the
        // server.
        Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
        port_ = socket.address().port();
        server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory, socket,
                                                          new Poco::Net::HTTPServerParams);
        server_->start();
        const std::string base = (root_ / "web").string(), cache = (root_ / "cache").string();
        // A persistent (non-ephemeral) data manager with both folders under the temporary root, so
        // a disk cache, cookies and storage really exist to count.
        Platform::GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
            "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
        context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
        // The view starts floating; ref_sink gives this fixture a reference, which TearDown drops
        // before the context.
        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_.get()));
        g_object_ref_sink(view_);
    }
    void TearDown() override {
        g_object_unref(view_);
        context_.reset();
        server_->stop();
        TempXdgFolder::TearDown();
    }

    // How many entries of `types` the context's data manager holds; -1 on failure.
    int Count(WebKitWebsiteDataTypes types) {
        struct Result {
            bool done = false;
            int count = -1;
        } result;
        webkit_website_data_manager_fetch(
            webkit_web_context_get_website_data_manager(context_.get()), types, nullptr,
            [](GObject* manager, GAsyncResult* res, gpointer data) {
                auto* r = static_cast<Result*>(data);
                GList* list = webkit_website_data_manager_fetch_finish(
                    WEBKIT_WEBSITE_DATA_MANAGER(manager), res, nullptr);
                // A failed fetch yields a null list, which counts as 0 entries.
                r->count = static_cast<int>(g_list_length(list));
                g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                r->done = true;
            },
            &result);
        RunUntil([&] { return result.done; }, 10000);
        return result.count;
    }

    void LoadPage() {
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/";
        webkit_web_view_load_uri(view_, url.c_str());
        // The title becomes 'stored' only after the page's script has written local storage; "not
        // loading" also waits for the style sheet.
        ASSERT_TRUE(RunUntil(
            [this] {
                const char* title = webkit_web_view_get_title(view_);
                return title && std::string(title) == "stored" &&
                       !webkit_web_view_is_loading(view_);
            },
            20000));
    }

    unsigned short port_ = 0;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    Platform::GObjectPtr<WebKitWebContext> context_;
    WebKitWebView* view_ = nullptr;
};

TEST_F(WebMemoryTest, ClearingTheCacheKeepsCookiesAndLocalStorage) {
    LoadPage();
    // Each kind of data is written asynchronously after the load, so each count is polled rather
    // than read once.
    ASSERT_TRUE(RunUntil([this] { return Count(WEBKIT_WEBSITE_DATA_DISK_CACHE) > 0; }, 10000))
        << "nothing was cached";
    ASSERT_TRUE(RunUntil([this] { return Count(WEBKIT_WEBSITE_DATA_COOKIES) > 0; }, 10000));
    ASSERT_TRUE(RunUntil([this] { return Count(WEBKIT_WEBSITE_DATA_LOCAL_STORAGE) > 0; }, 10000));

    // Only the disk cache should go. Cookies and local storage are counted again afterwards to
    // show they survived.
    ClearWebCache(context_.get());
    EXPECT_TRUE(RunUntil([this] { return Count(WEBKIT_WEBSITE_DATA_DISK_CACHE) == 0; }, 10000));
    EXPECT_GT(Count(WEBKIT_WEBSITE_DATA_COOKIES), 0) << "the cookie went with the cache";
    EXPECT_GT(Count(WEBKIT_WEBSITE_DATA_LOCAL_STORAGE), 0) << "local storage went with the cache";
}

TEST_F(WebMemoryTest, ReleasingMemoryLeavesThePageWorking) {
    LoadPage();
    // Run against a loaded page, whose view must still answer script afterwards.
    ReleaseWebMemory(context_.get());
    ReleaseWebMemory(nullptr);  // no context: nothing happens
    // Gives any asynchronous release work time to run before the page is used again.
    Testing::RunFor(500);
    webkit_web_view_evaluate_javascript(view_, "document.title = 'after'", -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    EXPECT_TRUE(RunUntil(
        [this] {
            const char* title = webkit_web_view_get_title(view_);
            return title && std::string(title) == "after";
        },
        10000));
    EXPECT_GT(Count(WEBKIT_WEBSITE_DATA_COOKIES), 0);
}

}  // namespace
}  // namespace Lumoba::Web
