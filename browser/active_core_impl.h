#pragma once
// The web core window of a tab: a WebKitWebView in a GtkPlug, which the main
// frame embeds into its page area, and the bus window through which the frame
// and this page talk.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/web_thread_param.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

class _New_ActiveCoreImpl {
  public:
    // `context` is the browser process's web context (not owned).
    _New_ActiveCoreImpl(const App::WebThreadParam& param, WebKitWebContext* context);
    ~_New_ActiveCoreImpl();
    _New_ActiveCoreImpl(const _New_ActiveCoreImpl&) = delete;
    _New_ActiveCoreImpl& operator=(const _New_ActiveCoreImpl&) = delete;

    // Creates the plug, the view and the bus window, registers the window with
    // the web thread manager and announces it to the frame. False when the view
    // could not be made.
    bool Create();
    // Destroys the windows and unregisters the web thread (the process ends when
    // it was the last one).
    void Destroy();

    Platform::HWND window() const { return window_; }
    int tabId() const { return tabId_; }
    WebKitWebView* view() const { return view_; }

  private:
    Platform::LRESULT OnMessage(Platform::UINT msg, Platform::WPARAM wParam, Platform::LPARAM lParam);
    Platform::LRESULT OnCopyData(Platform::WPARAM code, const Platform::COPYDATASTRUCT& cds);
    void Navigate(const std::string& url);
    static void plug_destroyed_cb(GtkWidget*, gpointer self);

    int tabId_;
    std::string url_;
    std::string extraArg_;
    Platform::HWND parentWindow_;
    int displayIndex_;
    WebKitWebContext* context_;
    GtkWidget* plug_ = nullptr;  // owns the view
    WebKitWebView* view_ = nullptr;
    Platform::HWND window_ = 0;
    bool destroyed_ = false;
};

}  // namespace Lumoba::Web
