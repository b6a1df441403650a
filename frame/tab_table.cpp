/*
 * Holds the registered tabs under one mutex and talks to their web windows. Readers copy what they
 * need under the lock, and the methods that send do so on copies or after the lock is released.
 * Register turns a pending address from ExpectRegistration into a new record, or hands an existing
 * record to a new window. The hot-key array and the list of full-screen tabs live here too and go
 * out to tabs through the timed sends.
 */
#include "frame/tab_table.h"

#include <glib.h>
#include <unistd.h>

#include "frame/tab_sender_rule.h"
#include "frame/tab_sends.h"
#include "platform/json_text.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Frame {
namespace P = Protocol;
using Platform::HWND;

bool TabTable::IsRegistered(int id) const {
    std::lock_guard lock(mutex_);
    return tabs_.count(id) != 0;
}

HWND TabTable::TabWindow(int id) const {
    std::lock_guard lock(mutex_);
    auto it = tabs_.find(id);
    // 0 means no registered tab with this id.
    return it == tabs_.end() ? 0 : it->second.webWindow;
}

std::shared_ptr<CTabData> TabTable::TabData(int id) const {
    std::lock_guard lock(mutex_);
    auto it = tabs_.find(id);
    // The shared_ptr keeps the record usable after the tab leaves the table.
    return it == tabs_.end() ? nullptr : it->second.data;
}

std::vector<int> TabTable::RegisteredIds() const {
    std::lock_guard lock(mutex_);
    std::vector<int> ids;
    for (const auto& [id, entry] : tabs_) ids.push_back(id);
    return ids;
}

bool TabTable::IsPageGone(int id) const {
    // pageGone is read after TabData has released the lock.
    auto data = TabData(id);
    return data && data->pageGone;
}

void TabTable::ForEachTabWindow(const std::function<void(int, HWND)>& fn) const {
    // A copy: the callback may send messages whose handlers change the table.
    std::vector<std::pair<int, HWND>> windows;
    {
        // Copied under the lock and called without it: fn may lock again (TabData does), and
        // std::mutex is not recursive.
        std::lock_guard lock(mutex_);
        for (const auto& [id, entry] : tabs_) windows.emplace_back(id, entry.webWindow);
    }
    for (const auto& [id, web] : windows) fn(id, web);
}

std::size_t TabTable::BroadcastToTabs(Platform::WPARAM code, std::string_view payload) const {
    std::size_t sent = 0;
    ForEachTabWindow([&](int id, HWND web) {
        // A tab closed since the copy (no data) or whose page is gone is skipped. sent counts
        // windows sent to, whatever the send returned.
        if (auto data = TabData(id); !data || data->pageGone) return;
        SendCopyDataToTab(web, code, 0, payload);
        ++sent;
    });
    return sent;
}

std::vector<int> TabTable::TabsOfProcessOf(HWND web) const {
    // The process is what stalls: all its windows (the home process also holds the
    // internal pages) count. Windows of this process stall one by one.
    const pid_t pid = Platform::ProcessOfWindow(web);
    // For a window of this process only that exact window matches; otherwise every tab whose
    // window reports the same pid does.
    const bool local = pid == ::getpid();
    std::vector<int> ids;
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : tabs_)
        if (local ? entry.webWindow == web : Platform::ProcessOfWindow(entry.webWindow) == pid)
            ids.push_back(id);
    return ids;
}

// ---- registration -------------------------------------------------------------------

void TabTable::ExpectRegistration(int id, std::string url) {
    std::lock_guard lock(mutex_);
    // A second call for the same id replaces the address.
    pendingUrls_[id] = std::move(url);
}

std::optional<TabTable::Claim> TabTable::Register(int id, HWND web, CMyTab* button) {
    Claim claim;
    std::lock_guard lock(mutex_);
    auto it = tabs_.find(id);
    // Refused only when the tab has a live page and the sender does not speak for its current
    // window; a gone page can be taken over by any window.
    if (it != tabs_.end() && !it->second.data->pageGone &&
        !SenderSpeaksForWindow(it->second.webWindow)) {
        g_warning("tab %d is claimed by process %d, which is not that tab's: dropped", id,
                  static_cast<int>(Platform::CurrentMessageSenderPid()));
        return std::nullopt;
    }
    if (it != tabs_.end()) {
        // A reloaded page (or a second window of the tab's own process): the new
        // window takes the tab over.
        claim.data = it->second.data;
        claim.replaced = it->second.webWindow;
        it->second.webWindow = web;
    } else {
        claim.data = std::make_shared<CTabData>();
        claim.data->id = id;
        // The pending address is used once and erased.
        if (auto pending = pendingUrls_.find(id); pending != pendingUrls_.end()) {
            claim.data->url = pending->second;
            pendingUrls_.erase(pending);
        }
        tabs_[id] = TabEntry{web, claim.data};
    }
    // Both paths end the same way: the button is updated and the page counts as there again.
    claim.data->tabButton = button;
    claim.data->pageGone = false;
    return claim;
}

void TabTable::Close(int id) {
    HWND web = 0;
    {
        std::lock_guard lock(mutex_);
        if (auto it = tabs_.find(id); it != tabs_.end()) {
            web = it->second.webWindow;
            tabs_.erase(it);
        }
    }
    // Posted after the lock is released; an unknown id posts nothing.
    if (web) Platform::PostMessage(web, Platform::WM_CLOSE, 0, 0);
}

void TabTable::CloseAll() {
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : tabs_)
        Platform::PostMessage(entry.webWindow, Platform::WM_CLOSE, 0, 0);
    tabs_.clear();
}

// ---- shared state -------------------------------------------------------------------

bool TabTable::SetHotKeyArray(std::string_view jsonArray) {
    auto value = Platform::ParseJson(jsonArray);
    if (!value || !value->isArray()) {
        g_warning("hot-key table is not a JSON array; kept the old one");
        return false;
    }
    hotKeys_ = std::move(*value);
    // Every tab gets the compact form of the new table.
    BroadcastToTabs(P::CD_WEB_HOTKEY_TABLE, Platform::CompactJson(hotKeys_));
    return true;
}

void TabTable::BroadcastHotKeyNotice(const std::string& notice) {
    const auto parsed = Platform::ParseJson(notice);
    if (!parsed || !parsed->isObject() || !(*parsed)["hotKeyIndex"].isInt()) {
        g_warning("hot-key notice is malformed; not sent");
        return;
    }
    const Json::Value& value = *parsed;
    // A table never set is null; making it an array lets the first notice be appended.
    if (!hotKeys_.isArray()) hotKeys_ = Json::Value(Json::arrayValue);
    bool replaced = false;
    // Every element with the same hotKeyIndex is replaced: with [{hotKeyIndex:1}, {hotKeyIndex:2}]
    // a notice for 2 replaces the second element, while a notice for 3 is appended.
    for (auto& element : hotKeys_)
        if (element.isObject() && element["hotKeyIndex"] == value["hotKeyIndex"]) {
            element = value;
            replaced = true;
        }
    if (!replaced) hotKeys_.append(value);
    // The notice goes out as received, not re-serialized.
    BroadcastToTabs(P::CD_WEB_HOTKEY_NOTICE, notice);
}

void TabTable::SendSharedState(HWND web, bool muted) const {
    SendCopyDataToTab(web, P::CD_WEB_HOTKEY_TABLE, 0, Platform::CompactJson(hotKeys_));
    // Only a muted state is posted; an unmuted one sends nothing.
    if (muted) Platform::PostMessage(web, P::WM_LUMOBA_WEB_MUTE, 0, 1);
}

void TabTable::SetTabsMuted(bool muted) const {
    // A post: a tab that does not answer never holds the window.
    ForEachTabWindow([muted](int, HWND web) {
        Platform::PostMessage(web, P::WM_LUMOBA_WEB_MUTE, 0, muted ? 1 : 0);
    });
}

void TabTable::FullScreenChanged(bool on, int current) {
    HWND web = TabWindow(current);
    // The focus message goes first, in either direction.
    if (web) SendToTab(web, P::WM_LUMOBA_WEB_FOCUS, 0, 1);
    if (on) {
        // A missed deadline counts as 0, so only a tab that answered nonzero is recorded.
        if (web && SendToTab(web, P::WM_LUMOBA_WEB_FULLSCREEN_MOUSE, 0, 1).value_or(0) != 0)
            fullScreenTabs_.push_back(current);
        return;
    }
    // Leaving full screen: if the current tab answers 0 or not at all, the others are not told;
    // otherwise every other recorded tab with a window is told to let go of the mouse too.
    if (!web || SendToTab(web, P::WM_LUMOBA_WEB_FULLSCREEN_MOUSE, 0, 0).value_or(0) == 0) return;
    for (int id : fullScreenTabs_)
        if (HWND other = TabWindow(id); other && other != web)
            SendToTab(other, P::WM_LUMOBA_WEB_FULLSCREEN_MOUSE, 0, 0);
}

}  // namespace Lumoba::Frame
