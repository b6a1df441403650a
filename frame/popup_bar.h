#pragma once
// PopupBar: the bar over the page area ("popupBlockedLayout" in main_frame.xml)
// that tells, while the current tab is one whose page had new windows refused
// (copy-data 1125 from its process, browser/popup_guard.h), how many and for
// which site. "popupAllowBtn" allows that site's pages to open windows without a
// click from then on: the site is kept in the list file (popup-sites.json in the
// data folder, written atomically) and the list goes to every tab; the bar goes
// for every tab of that site. "popupCloseBtn" hides it for the tab until its page
// refuses a window again. A tab whose page goes to another site loses its entry.
//
//   PopupBar popups(frame, dataFolder / "popup-sites.json", hooks);
//   popups.Install();
//   popups.OnBlocked(tab, payload);  // the page command's handler
//   popups.Refresh();                // the current tab changed
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/popup_sites.h"

namespace Lumoba::UI {
class WindowImplBase;
}

namespace Lumoba::Frame {

struct PopupBarHooks {
    // The current tab's id.
    std::function<int()> currentTab;
    // Sends the allowed sites (JSON array) to every tab's window.
    std::function<void(const std::string& sitesJson)> sendToTabs;
    // The bar appeared or went: the pages are placed again.
    std::function<void()> relayout;
};

class PopupBar {
  public:
    // Counts kept per tab (the bar says "more than" beyond it).
    static constexpr unsigned kMaxCount = 9999;

    struct Entry {
        std::string site;  // "" for a page without a web address
        unsigned count = 0;
    };

    // `sitesFile` is read now; a missing or damaged file gives an empty list.
    PopupBar(UI::WindowImplBase& window, std::filesystem::path sitesFile, PopupBarHooks hooks);
    ~PopupBar();
    PopupBar(const PopupBar&) = delete;
    PopupBar& operator=(const PopupBar&) = delete;

    // Takes the bar's clicks.
    void Install();

    // Copy-data 1125 from tab `tab` (already known to be registered and spoken for):
    // {"site": the page's site or "", "count": 1 or more}; anything else is dropped.
    void OnBlocked(int tab, std::string_view payload);
    // Tab `tab` shows `address` now: an entry of another site goes.
    void OnAddress(int tab, std::string_view address);
    // Tab `tab` is closed.
    void Forget(int tab);
    // Shows the current tab's entry, or hides the bar.
    void Refresh();
    // The bar's buttons for the current tab.
    void AllowCurrentSite();
    void DismissCurrent();

    std::optional<Entry> EntryOf(int tab) const;
    bool IsShown() const;
    // The text the bar shows now.
    std::string Text() const;
    const App::PopupSiteList& AllowedSites() const { return sites_; }
    std::string AllowedSitesJson() const { return sites_.ToJson(); }

  private:
    void Show(bool show);

    UI::WindowImplBase& window_;
    std::filesystem::path sitesFile_;
    PopupBarHooks hooks_;
    App::PopupSiteList sites_;
    std::map<int, Entry> entries_;
    int shownTab_ = -1;  // the tab whose entry the bar shows, -1 when hidden
    std::vector<int> subscriptions_;
};

}  // namespace Lumoba::Frame
