#pragma once
// PageArea: the pages of the tabs in the main window's page area. Each registered
// tab has a PageHost (its web window embedded in a GtkSocket of a GtkFixed laid
// over the page container) and two notices over the same rectangle: the
// page-gone notice when the tab's process went away, and the not-responding
// notice while it misses its deadlines (pinged once a second until it answers).
// The current page of each strip is placed over "leftWnd" / "rightWnd".
//
//   PageArea pages(window, window.RequireControl("main"), table, strips, events);
//   pages.Attach(id, web);   // when the tab's window registers
//   pages.ShowPageOf(id, true);
//   pages.LayoutPages();
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>

#include "platform/window_types.h"
#include "ui/rect.h"

namespace Lumoba::UI {
class Control;
class WindowImplBase;
}  // namespace Lumoba::UI

namespace Lumoba::Frame {

class TabStrips;
class TabTable;

// What the notices' buttons and a page that went away ask of the tab manager.
struct PageAreaEvents {
    std::function<void(int id)> reload;        // "重新加载" of the page-gone notice
    std::function<void(int id)> close;         // "关闭标签" of the page-gone notice
    std::function<void(int id)> closeStalled;  // "关闭标签" of the not-responding notice
    std::function<void(int id)> pageGone;      // after the notice took the page's place
};

class PageArea {
  public:
    // `pageArea` is the control the pages cover; `window` holds the controls the
    // current pages are placed over. `table` and `strips` say which tabs there are
    // and which of them are shown.
    PageArea(const UI::WindowImplBase& window, UI::Control& pageArea, const TabTable& table,
             const TabStrips& strips, PageAreaEvents events);
    ~PageArea();
    PageArea(const PageArea&) = delete;
    PageArea& operator=(const PageArea&) = delete;

    // Embeds tab `id`'s web window, making its page on first use; the notices go.
    void Attach(int id, Platform::HWND web);
    // The page of tab `id` goes (its socket and notices with it).
    void Erase(int id);
    void Clear();
    // Shows the page, or instead the notice that stands for it; or hides them.
    void ShowPageOf(int id, bool show);
    // Places the current pages again, after the page area's layout changed.
    void LayoutPages();

    // A send to `web` waited out its deadline: every tab of its process is marked.
    void OnTabMissedDeadline(Platform::HWND web);
    // The tab's process missed a deadline and has not answered since.
    bool IsNotResponding(int id) const;
    // The not-responding notice is shown in the tab's page area.
    bool IsStallNoticeShown(int id) const;
    // The notice's "等待": it goes until the next missed deadline.
    void WaitForStalledTab(int id);

  private:
    struct TabPage;  // the PageHost and notices of one tab

    TabPage* PageOf(int id);
    UI::Rect PageRect(UI::Control* pageControl) const;
    void OnPageGone(int id);
    void SetNotResponding(int id, bool on);
    // Pings the tabs marked not responding; true while some are still marked.
    bool ProbeStalledTabs();
    static gboolean probe_stalled_cb(gpointer self);
    static void area_size_cb(GtkWidget*, GdkRectangle*, gpointer self);
    static void area_remove_cb(GtkContainer*, GtkWidget*, gpointer self);
    static void area_destroyed_cb(GtkWidget*, gpointer self);
    static gboolean check_pages_cb(gpointer self);

    const UI::WindowImplBase& window_;
    UI::Control& pageArea_;
    const TabTable& table_;
    const TabStrips& strips_;
    PageAreaEvents events_;
    GtkWidget* area_ = nullptr;  // GtkFixed over pageArea_, owned by the window
    guint checkPagesIdle_ = 0;
    guint probeStalledTimer_ = 0;
    std::map<int, std::unique_ptr<TabPage>> pages_;
    // How often a tab marked not responding is asked whether it answers again.
    static constexpr guint kStalledProbeIntervalMs = 1000;
};

}  // namespace Lumoba::Frame
