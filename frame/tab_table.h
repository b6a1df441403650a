#pragma once
// TabTable: the registered tabs of the main window (tab id -> TabEntry, guarded by
// its mutex), the addresses of started tabs until their windows register, and
// what every tab window is sent: broadcasts, and the shared state each new tab
// gets when it registers (the hot-key table, the mute state). It also remembers
// which tabs took the mouse for full screen.
//
//   TabTable table;
//   table.ExpectRegistration(6, "http://a.example/");  // before starting tab 6
//   if (auto claim = table.Register(6, web, button)) ...;
//   table.BroadcastToTabs(Protocol::CD_WEB_HOTKEY_NOTICE, notice);
#include <json/value.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/tab_entry.h"
#include "platform/window_types.h"

namespace Lumoba::Frame {

class CMyTab;

class TabTable {
  public:
    TabTable() = default;
    TabTable(const TabTable&) = delete;
    TabTable& operator=(const TabTable&) = delete;

    bool IsRegistered(int id) const;
    Platform::HWND TabWindow(int id) const;
    std::shared_ptr<CTabData> TabData(int id) const;
    std::vector<int> RegisteredIds() const;
    // The page of tab `id` went away and shows the notice.
    bool IsPageGone(int id) const;
    // Calls `fn` for every registered tab; safe when `fn` changes the table.
    void ForEachTabWindow(const std::function<void(int id, Platform::HWND web)>& fn) const;
    // Sends copy-data `code` with `payload` to every registered tab window whose
    // page is there; the number of windows sent to.
    std::size_t BroadcastToTabs(Platform::WPARAM code, std::string_view payload) const;
    // The tabs whose windows belong to the process of `web` (only `web` itself
    // when it is a window of this process).
    std::vector<int> TabsOfProcessOf(Platform::HWND web) const;

    // ---- registration --------------------------------------------------------------
    // Tab `id` is being started for `url`; its record takes the address when its
    // window registers.
    void ExpectRegistration(int id, std::string url);
    struct Claim {
        std::shared_ptr<CTabData> data;
        // The window the tab had before (a reloaded page), to be closed; or 0.
        Platform::HWND replaced = 0;
    };
    // Web window `web` registers for tab `id` shown by `button`: a new record, or
    // the tab's existing one taken over by the new window. Nothing when the tab's
    // page is there and the sender does not speak for its window.
    std::optional<Claim> Register(int id, Platform::HWND web, CMyTab* button);
    // Takes tab `id` out of the table and closes its web window (the process ends
    // once its last window is gone).
    void Close(int id);
    // Closes every tab window and empties the table.
    void CloseAll();

    // ---- shared state ----------------------------------------------------------------
    // The whole hot-key array as JSON text, sent to every tab now and to each new
    // one. False when it is not a JSON array.
    bool SetHotKeyArray(std::string_view jsonArray);
    // One changed notice: replaces its element and goes to every tab as 1058.
    void BroadcastHotKeyNotice(const std::string& notice);
    // What a newly registered window is told: the hot-key table, and mute.
    void SendSharedState(Platform::HWND web, bool muted) const;
    // Mutes or unmutes the pages of every tab.
    void SetTabsMuted(bool muted) const;
    // The window went into or out of full screen while `current` is the current tab.
    void FullScreenChanged(bool on, int current);

  private:
    mutable std::mutex mutex_;  // guards tabs_ and pendingUrls_
    std::map<int, TabEntry> tabs_;
    // Addresses of started tabs until their windows register.
    std::map<int, std::string> pendingUrls_;
    Json::Value hotKeys_;
    std::vector<int> fullScreenTabs_;
};

}  // namespace Lumoba::Frame
