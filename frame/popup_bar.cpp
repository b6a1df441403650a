/*
 * Counts refused pop-up windows per tab and shows the current tab's count in a bar found by name
 * in the window. OnBlocked checks a JSON report and adds it to entries_. OnAddress, Forget,
 * DismissCurrent and AllowCurrentSite remove entries. Every path ends in Refresh, which asks the
 * currentTab hook for the tab, fills the text, sets the allow button and toggles the bar; relayout
 * runs only on a real visibility change. Allowed sites are loaded at construction, then saved and
 * sent to the tabs on each addition. Install must run for the buttons to work.
 */
#include "frame/popup_bar.h"

#include <glib.h>
#include <json/value.h>

#include <algorithm>

#include "platform/json_text.h"
#include "ui/control.h"
#include "ui/notification.h"
#include "ui/window_impl_base.h"

namespace Lumoba::Frame {

namespace {

constexpr const char* kBarName = "popupBlockedLayout";
// The report is a small object; anything longer is not one.
constexpr std::size_t kMaxReportBytes = 1024;

}  // namespace

PopupBar::PopupBar(UI::WindowImplBase& window, std::filesystem::path sitesFile, PopupBarHooks hooks)
    : window_(window),
      sitesFile_(std::move(sitesFile)),
      hooks_(std::move(hooks)),
      sites_(App::PopupSiteList::Load(sitesFile_)) {}

PopupBar::~PopupBar() {
    for (int id : subscriptions_) window_.RemoveNotify(id);
}

void PopupBar::Install() {
    using UI::NotifyType::kClick;
    subscriptions_.push_back(window_.OnNotify(kClick, "popupAllowBtn",
                                              [this](UI::Notification&) { AllowCurrentSite(); }));
    subscriptions_.push_back(
        window_.OnNotify(kClick, "popupCloseBtn", [this](UI::Notification&) { DismissCurrent(); }));
}

void PopupBar::OnBlocked(int tab, std::string_view payload) {
    // A payload that is too long is refused without parsing, and the parser gets the same byte
    // limit.
    const auto json = payload.size() <= kMaxReportBytes
                          ? Platform::ParseJson(payload, {kMaxReportBytes, 2})
                          : std::nullopt;
    const Json::Value none;
    // A failed parse or a non-object becomes a null value, so both lookups below give null and
    // fail the checks.
    const Json::Value& report = json && json->isObject() ? *json : none;
    const Json::Value& site = report["site"];
    const Json::Value& count = report["count"];
    // A site counts only if it is "" or PopupSiteOf returns exactly the same string; a nullopt
    // never compares equal.
    const bool siteOk = site.isString() && (site.asString().empty() ||
                                            App::PopupSiteOf(site.asString()) == site.asString());
    if (!siteOk || !count.isUInt() || count.asUInt() == 0) {
        g_message(
            "pop-up bar: a report of %zu bytes from tab %d that is not {site, count}: dropped",
            payload.size(), tab);
        return;
    }
    Entry& entry = entries_[tab];
    // A report for another site restarts the count from zero.
    if (entry.site != site.asString()) entry = Entry{site.asString(), 0};
    // Both the report and the sum are capped, and the sum cannot overflow: 9990 plus a report of
    // 50 gives 9999, and a huge report is first cut to 9999.
    entry.count = std::min(kMaxCount, entry.count + std::min(kMaxCount, count.asUInt()));
    g_message("pop-up bar: tab %d: %u new windows refused for %s", tab, entry.count,
              entry.site.empty() ? "a page without a web address" : entry.site.c_str());
    Refresh();
}

void PopupBar::OnAddress(int tab, std::string_view address) {
    auto it = entries_.find(tab);
    if (it == entries_.end()) return;
    // The entry stays while the site is the same. An address with no site compares as "" and so
    // keeps an entry for a page without an address.
    if (App::PopupSiteOf(address).value_or(std::string()) == it->second.site) return;
    entries_.erase(it);
    Refresh();
}

void PopupBar::Forget(int tab) {
    if (entries_.erase(tab)) Refresh();
}

std::optional<PopupBar::Entry> PopupBar::EntryOf(int tab) const {
    auto it = entries_.find(tab);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::string PopupBar::Text() const {
    // Text reads shownTab_, so it is empty until Refresh has chosen a tab.
    auto it = entries_.find(shownTab_);
    if (it == entries_.end()) return {};
    const Entry& e = it->second;
    std::string text = "已阻止此网页打开 " + std::to_string(e.count) +
                       (e.count >= kMaxCount ? " 个以上" : " 个") + "弹出窗口";
    if (!e.site.empty()) text += "（" + e.site + "）";
    return text;
}

void PopupBar::Refresh() {
    const int current = hooks_.currentTab ? hooks_.currentTab() : -1;
    auto it = entries_.find(current);
    // With no hook the tab is -1, and a current tab without an entry also hides the bar.
    shownTab_ = it == entries_.end() ? -1 : current;
    if (shownTab_ >= 0) {
        if (auto* text = window_.FindControl("popupBlockedText")) text->SetText(Text());
        if (auto* allow = window_.FindControl("popupAllowBtn"))
            allow->SetVisible(!it->second.site.empty());
    }
    Show(shownTab_ >= 0);
}

void PopupBar::Show(bool show) {
    UI::Control* bar = window_.FindControl(kBarName);
    // A missing bar or an unchanged state returns early, so relayout runs only when the bar really
    // appears or goes.
    if (!bar || bar->IsOwnVisible() == show) return;
    bar->SetVisible(show);
    g_message("pop-up bar: %s",
              show ? ("shown for tab " + std::to_string(shownTab_)).c_str() : "hidden");
    if (hooks_.relayout) hooks_.relayout();
}

bool PopupBar::IsShown() const {
    const UI::Control* bar = window_.FindControl(kBarName);
    return bar && bar->IsOwnVisible();
}

void PopupBar::AllowCurrentSite() {
    auto it = entries_.find(shownTab_);
    if (it == entries_.end() || it->second.site.empty()) return;
    const std::string site = it->second.site;
    // A site already in the list skips the add, the save and the send, but its entries are still
    // cleared below.
    if (!sites_.Contains(site)) {
        if (!sites_.Add(site)) {
            g_warning("pop-up bar: %s not allowed: the list holds %zu sites already", site.c_str(),
                      sites_.Size());
            return;
        }
        // A failed save is only logged; the list in memory is still sent to the tabs.
        if (!sites_.Save(sitesFile_))
            g_warning("pop-up bar: the allowed sites could not be written to %s",
                      sitesFile_.c_str());
        if (hooks_.sendToTabs) hooks_.sendToTabs(sites_.ToJson());
    }
    g_message("pop-up bar: pop-ups allowed for %s", site.c_str());
    // Every tab's entry for this site goes, not only the shown tab's.
    std::erase_if(entries_, [&](const auto& e) { return e.second.site == site; });
    Refresh();
}

void PopupBar::DismissCurrent() {
    // When the bar shows nothing, there is nothing to dismiss.
    if (shownTab_ < 0) return;
    entries_.erase(shownTab_);
    Refresh();
}

}  // namespace Lumoba::Frame
