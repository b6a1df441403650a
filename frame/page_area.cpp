#include "frame/page_area.h"

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/page_host.h"
#include "frame/page_notice.h"
#include "frame/tab_sends.h"
#include "frame/tab_strips.h"
#include "frame/tab_table.h"
#include "platform/message_bus.h"
#include "ui/callback_guard.h"
#include "ui/control.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {
using Platform::HWND;

// The page of one tab: the socket its web window is embedded in, and the notices
// shown instead when that window's process went away or does not answer.
struct PageArea::TabPage {
    TabPage(GtkFixed* area, std::function<void()> reload, std::function<void()> close,
            std::function<void()> wait, std::function<void()> kill)
        : host(area),
          notice(area, kGoneText, {"重新加载", std::move(reload)}, {"关闭标签", std::move(close)}),
          stall(area, kStallText, {"等待", std::move(wait)}, {"关闭标签", std::move(kill)}) {
        notice.Show(false);
    }
    static constexpr const char* kGoneText = "页面已关闭";
    static constexpr const char* kStallText = "页面无响应";
    PageHost host;
    // Shown when the tab's process went away (crashed or killed).
    PageNotice notice;
    // Shown while the tab's process does not answer, unless the user chose to wait.
    PageNotice stall;
    bool notResponding = false;
    bool stallDismissed = false;
};

PageArea::PageArea(const UI::WindowImplBase& window, UI::Control& pageArea, const TabTable& table,
                   const TabStrips& strips, PageAreaEvents events)
    : window_(window),
      pageArea_(pageArea),
      table_(table),
      strips_(strips),
      events_(std::move(events)) {
    area_ = gtk_fixed_new();
    pageArea_.SetNativeWidget(area_);
    gtk_widget_show(area_);
    g_signal_connect(area_, "size-allocate", G_CALLBACK(area_size_cb), this);
    // A socket leaves the area when its page's process went away.
    g_signal_connect(area_, "remove", G_CALLBACK(area_remove_cb), this);
    // The window destroys the area when it closes, which may be before this object goes.
    g_signal_connect(area_, "destroy", G_CALLBACK(area_destroyed_cb), this);
}

PageArea::~PageArea() {
    if (checkPagesIdle_) g_source_remove(checkPagesIdle_);
    if (probeStalledTimer_) g_source_remove(probeStalledTimer_);
    if (area_) g_signal_handlers_disconnect_by_data(area_, this);
    pages_.clear();
}

void PageArea::Attach(int id, HWND web) {
    auto& page = pages_[id];
    if (!page)
        page = std::make_unique<TabPage>(
            GTK_FIXED(area_), [this, id] { events_.reload(id); }, [this, id] { events_.close(id); },
            [this, id] { WaitForStalledTab(id); }, [this, id] { events_.closeStalled(id); });
    page->notResponding = false;
    if (!page->host.Attach(web)) g_warning("tab %d: its web window cannot be embedded", id);
    page->notice.Show(false);
    page->stall.Show(false);
}

void PageArea::Erase(int id) { pages_.erase(id); }

void PageArea::Clear() { pages_.clear(); }

void PageArea::ShowPageOf(int id, bool show) {
    TabPage* page = PageOf(id);
    if (!page) return;
    auto data = table_.TabData(id);
    const bool gone = data && data->pageGone;
    const bool stalled = !gone && page->notResponding && !page->stallDismissed;
    page->host.Show(show && !gone && !stalled);
    page->notice.Show(show && gone);
    page->stall.Show(show && stalled);
}

// ---- placement ------------------------------------------------------------------------

PageArea::TabPage* PageArea::PageOf(int id) {
    auto it = pages_.find(id);
    return it == pages_.end() ? nullptr : it->second.get();
}

UI::Rect PageArea::PageRect(UI::Control* control) const {
    // Area coordinates (the area covers the page container), clipped to it.
    const UI::Rect area = pageArea_.GetNativeRect();
    UI::Rect r = control->GetNativeRect();
    r.right = std::min(r.right, area.right);
    r.bottom = std::min(r.bottom, area.bottom);
    return {r.left - area.left, r.top - area.top, std::max(r.left, r.right) - area.left,
            std::max(r.top, r.bottom) - area.top};
}

void PageArea::LayoutPages() {
    if (!area_) return;
    auto place = [this](int id, const char* controlName) {
        TabPage* page = PageOf(id);
        UI::Control* control = window_.FindControl(controlName);
        if (!page || !control) return;
        const UI::Rect r = PageRect(control);
        const Platform::RECT rect{r.left, r.top, r.right, r.bottom};
        page->notice.Place(rect);
        page->stall.Place(rect);
        if (auto data = table_.TabData(id); data && !data->pageGone) page->host.Place(rect);
    };
    if (strips_.IsSplitScreen() && strips_.RightCurrent() >= 0)
        place(strips_.RightCurrent(), "rightWnd");
    if (strips_.LeftCurrent() >= 0) place(strips_.LeftCurrent(), "leftWnd");
}

void PageArea::area_destroyed_cb(GtkWidget*, gpointer self) {
    UI::GuardCallback("PageArea::area_destroyed_cb",
                      [self] { static_cast<PageArea*>(self)->area_ = nullptr; });
}

void PageArea::area_size_cb(GtkWidget*, GdkRectangle*, gpointer self) {
    UI::GuardCallback("PageArea::area_size_cb",
                      [self] { static_cast<PageArea*>(self)->LayoutPages(); });
}

void PageArea::area_remove_cb(GtkContainer*, GtkWidget*, gpointer self) {
    UI::GuardCallback("PageArea::area_remove_cb", [self] {
        auto* pages = static_cast<PageArea*>(self);
        // Looked at once the socket is fully gone.
        if (!pages->checkPagesIdle_) pages->checkPagesIdle_ = g_idle_add(check_pages_cb, self);
    });
}

gboolean PageArea::check_pages_cb(gpointer self) {
    auto* pages = static_cast<PageArea*>(self);
    pages->checkPagesIdle_ = 0;
    UI::GuardCallback("PageArea::check_pages_cb", [pages] {
        std::vector<int> gone;
        for (const auto& [id, page] : pages->pages_)
            if (page->host.web() != 0 && !page->host.attached()) gone.push_back(id);
        for (int id : gone)
            if (auto data = pages->table_.TabData(id); data && !data->pageGone)
                pages->OnPageGone(id);
    });
    return G_SOURCE_REMOVE;
}

void PageArea::OnPageGone(int id) {
    auto data = table_.TabData(id);
    if (!data) return;
    data->pageGone = true;
    data->loaded = true;
    if (TabPage* page = PageOf(id)) page->notResponding = false;
    g_message("tab %d: its page went away; showing the page-gone notice", id);
    ShowPageOf(id, strips_.IsShown(id));
    LayoutPages();
    events_.pageGone(id);
}

// ---- tabs that do not answer ----------------------------------------------------------

void PageArea::OnTabMissedDeadline(HWND web) {
    // Every tab of the stalled process is marked.
    for (int id : table_.TabsOfProcessOf(web)) SetNotResponding(id, true);
}

void PageArea::SetNotResponding(int id, bool on) {
    TabPage* page = PageOf(id);
    if (!page || table_.IsPageGone(id)) return;
    if (on) page->stallDismissed = false;  // a new miss shows the notice again
    if (page->notResponding != on)
        g_message("tab %d: %s", id, on ? "not responding; showing the notice" : "responding again");
    page->notResponding = on;
    ShowPageOf(id, strips_.IsShown(id));
    if (!on) LayoutPages();
    if (on && !probeStalledTimer_)
        probeStalledTimer_ = g_timeout_add(kStalledProbeIntervalMs, probe_stalled_cb, this);
}

gboolean PageArea::probe_stalled_cb(gpointer self) {
    auto* pages = static_cast<PageArea*>(self);
    // A probe that failed keeps the timer (and the id held for it) for the next one.
    const bool keep = UI::GuardCallback("PageArea::probe_stalled_cb", true,
                                        [pages] { return pages->ProbeStalledTabs(); });
    if (!keep) pages->probeStalledTimer_ = 0;
    return keep ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool PageArea::ProbeStalledTabs() {
    std::vector<std::pair<int, HWND>> stalled;
    for (const auto& [id, page] : pages_)
        if (page->notResponding) stalled.emplace_back(id, table_.TabWindow(id));
    // A process still marked hung refuses at once; one that answered anything since
    // (its late answers included) gets a ping bounded by the deadline.
    for (const auto& [id, web] : stalled)
        if (web && SendToTab(web, Platform::WM_NULL, 0, 0)) SetNotResponding(id, false);
    for (const auto& [id, page] : pages_)
        if (page->notResponding) return true;
    return false;
}

bool PageArea::IsNotResponding(int id) const {
    auto it = pages_.find(id);
    return it != pages_.end() && it->second->notResponding;
}

bool PageArea::IsStallNoticeShown(int id) const {
    auto it = pages_.find(id);
    return it != pages_.end() && it->second->stall.IsShown();
}

void PageArea::WaitForStalledTab(int id) {
    TabPage* page = PageOf(id);
    if (!page || !page->notResponding) return;
    g_message("tab %d: waiting for it to answer", id);
    page->stallDismissed = true;
    ShowPageOf(id, strips_.IsShown(id));
}

}  // namespace Lumoba::Frame
