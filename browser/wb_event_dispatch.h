#pragma once
// What happens in a tab's page, reported to the main frame: title (1000), status
// text (1001), address (1010), loading started and finished (1019, 1020),
// back/forward availability (0x4CA), progress (0x4CB), and after each finished
// load the page-icon step (1018 with the cached icon file, or 0x4E4) followed by
// the document address (1012). Page scripts cannot close the window; a failed
// navigation shows the engine's own error page.
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gobject_ptr.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

class PageIconFetcher;

class WBEventDispatch {
  public:
    WBEventDispatch(WebKitWebView* view, Platform::HWND frameWindow, int tabId,
                    PageIconFetcher* icons);
    ~WBEventDispatch();
    WBEventDispatch(const WBEventDispatch&) = delete;
    WBEventDispatch& operator=(const WBEventDispatch&) = delete;

    // Copy-data 1010 with `uri`, remembered so the document step does not repeat it.
    void ReportAddress(const std::string& uri);

  private:
    void Connect(gpointer instance, const char* signal, GCallback callback);
    void SendText(Platform::WPARAM code, const std::string& text) const;
    void Send(Platform::UINT msg, Platform::LPARAM lParam) const;
    void ReportNavState();
    void DocumentStep();
    void FinishDocumentStep(unsigned generation, const std::string& documentUri,
                            const std::string& iconUrl);
    void SendIconResult(unsigned generation, const std::string& documentUri,
                        const std::optional<std::string>& iconFile);

    static void title_cb(WebKitWebView*, GParamSpec*, gpointer self);
    static void mouse_target_cb(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self);
    static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void progress_cb(WebKitWebView*, GParamSpec*, gpointer self);
    static void back_forward_cb(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                gpointer self);
    static void close_cb(WebKitWebView*, gpointer self);
    static void icon_script_cb(GObject* view, GAsyncResult* result, gpointer data);

    WebKitWebView* view_;
    Platform::HWND frameWindow_;
    int tabId_;
    PageIconFetcher* icons_;
    std::vector<std::pair<gpointer, gulong>> handlers_;
    Platform::GObjectPtr<GCancellable> cancellable_;
    // Lets late callbacks (script result, icon download) see that the window went.
    std::shared_ptr<WBEventDispatch*> self_;

    long lastStatusLength_ = -1;
    int lastProgress_ = -1;
    bool loading_ = false;  // between load started and load finished
    int backState_ = -1;
    int forwardState_ = -1;
    std::string lastAddress_;
    unsigned documentGeneration_ = 0;
};

}  // namespace Lumoba::Web
