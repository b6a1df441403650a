#pragma once
// TabGoneNotice: what a tab's page area shows when its browser process went away
// (crashed or killed): "页面已关闭" with a reload and a close button. It is a
// small GTK box placed in the page area over the tab's page rectangle.
#include <gtk/gtk.h>

#include <functional>

#include "platform/window_types.h"

namespace Lumoba::Frame {

class TabGoneNotice {
  public:
    static constexpr const char* kText = "页面已关闭";

    // `area` (a GtkFixed, not owned) holds the notice.
    TabGoneNotice(GtkFixed* area, std::function<void()> reload, std::function<void()> close);
    ~TabGoneNotice();
    TabGoneNotice(const TabGoneNotice&) = delete;
    TabGoneNotice& operator=(const TabGoneNotice&) = delete;

    void Place(const Platform::RECT& r);
    void Show(bool show);
    bool IsShown() const;
    // Runs the reload action as the button does.
    void ClickReload();

  private:
    static void reload_clicked_cb(GtkButton*, gpointer self);
    static void close_clicked_cb(GtkButton*, gpointer self);
    static void destroyed_cb(GtkWidget*, gpointer self);

    GtkFixed* area_;
    GtkWidget* box_ = nullptr;  // owned by area_
    std::function<void()> reload_;
    std::function<void()> close_;
};

}  // namespace Lumoba::Frame
