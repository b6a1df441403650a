/*
 * Applies settings-page requests and routes their results. Each new instance becomes the installed
 * handler through a file-level pointer, so the static Apply can reach its folder picker,
 * tab-window lookup and fallback broadcast. Apply runs ApplySettingChange on the global settings
 * table and logs the outcome with its keys. A hot-key notice goes to the frame's table, then to
 * the tabs through the frame hook or the fallback broadcast. A page reply goes by copy-data to the
 * web window of the tab ReplyTab picks. With no handler installed, there is no folder picker and
 * no reply is sent.
 */
#include "frame/settings_page_handler.h"

#include <glib.h>

#include "frame/main_frame.h"
#include "frame/tab_sends.h"
#include "platform/message_bus.h"
#include "platform/protocol.h"
#include "stores/settings_table.h"

namespace Lumoba::Frame {

namespace {

SettingsPageHandler* g_installed = nullptr;

const char* OutcomeName(Utils::SettingChangeResult::Outcome outcome) {
    using Outcome = Utils::SettingChangeResult::Outcome;
    switch (outcome) {
        case Outcome::Changed:
            return "changed";
        case Outcome::NoChange:
            return "no change";
        case Outcome::Refused:
            return "refused";
        case Outcome::Invalid:
            return "invalid";
    }
    return "?";
}

}  // namespace

SettingsPageHandler::SettingsPageHandler(Utils::IFolderPicker* folders, TabWindowLookup tabWindow,
                                         TabBroadcast broadcast)
    : folders_(folders), tabWindow_(std::move(tabWindow)), broadcast_(std::move(broadcast)) {
    // A later instance replaces an earlier one as the installed handler.
    g_installed = this;
}

SettingsPageHandler::~SettingsPageHandler() {
    // The pointer is cleared only while it still points here, so destroying a replaced instance
    // leaves the newer one installed.
    if (g_installed == this) g_installed = nullptr;
}

SettingsPageHandler* SettingsPageHandler::Installed() { return g_installed; }

int SettingsPageHandler::ReplyTab(std::uint64_t tab, int currentTab,
                                  const TabWindowLookup& tabWindow) {
    // For example, tab 5 with a window gives 5, while tab 0, an id above INT32_MAX, or an id with
    // no window gives currentTab.
    if (tab != 0 && tab <= static_cast<std::uint64_t>(INT32_MAX) && tabWindow &&
        tabWindow(static_cast<int>(tab)) != 0)
        return static_cast<int>(tab);
    return currentTab;
}

Utils::SettingChangeResult SettingsPageHandler::Apply(CMainFrame& frame,
                                                      Utils::IHotKeyRegistrar* bossKey,
                                                      std::uint64_t tab, std::string_view request) {
    SettingsPageHandler* self = g_installed;
    Utils::SettingChangeContext context{
        Utils::g_settingsTable, bossKey, self ? self->folders_ : nullptr, {}};
    Utils::SettingChangeResult result = Utils::ApplySettingChange(request, context);
    std::string keys;
    // Keys are joined with commas, so {"a","b"} becomes "a,b".
    for (const auto& key : result.putKeys) keys += (keys.empty() ? "" : ",") + key;
    g_debug("settings page request: %s [%s]", OutcomeName(result.outcome), keys.c_str());

    if (result.hotKeyNotice) {
        // The main window's own table, then every tab's (copy-data 1058).
        frame.HotKeys().AddHotKey(*result.hotKeyNotice);
        // The frame's hook wins, and the handler's broadcast is used only when the frame has none.
        if (frame.Hooks().broadcastHotKey) {
            frame.Hooks().broadcastHotKey(*result.hotKeyNotice);
        } else if (self && self->broadcast_) {
            self->broadcast_(Protocol::CD_WEB_HOTKEY_NOTICE, *result.hotKeyNotice);
        }
        g_debug("hot-key notice %s", result.hotKeyNotice->c_str());
    }
    if (result.pageReply && self && self->tabWindow_) {
        // Without a currentTab hook, 0 is the fallback target.
        const int current = frame.Hooks().currentTab ? frame.Hooks().currentTab() : 0;
        const int target = ReplyTab(tab, current, self->tabWindow_);
        const Platform::HWND web = self->tabWindow_(target);
        if (web) {
            SendCopyDataToTab(web, Protocol::CD_WEB_SET_ELEMENT_VALUE, 0,
                              result.pageReply->data(), result.pageReply->size());
        } else {
            // A reply whose tab has no window is only logged.
            g_debug("settings page: tab %d has no window for the folder answer", target);
        }
    }
    return result;
}

}  // namespace Lumoba::Frame
