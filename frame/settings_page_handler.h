#pragma once
// The main window's side of the settings page (copy-data 1053, "callSaveSet"):
// applies one "setItem" request to the live settings, registers a new boss key,
// puts a changed shortcut into the main window's hot-key table and hands its
// notice to every tab, and answers a folder choice to the page (copy-data 1056
// {"filepath","error","elId"}) so that the page shows the chosen folder.
//
// The frame's page-command handler calls Apply; the objects it needs that the
// frame does not own (the folder chooser, the tabs' web windows, and the sending
// to every tab where no tab manager broadcasts the shortcuts) come from the
// installed handler, if any.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/window_types.h"
#include "stores/folder_picker.h"
#include "stores/hot_key_registrar.h"
#include "stores/settings_page.h"

namespace Lumoba::Frame {

class CMainFrame;

class SettingsPageHandler {
  public:
    // The web window of a registered tab, 0 for any other id.
    using TabWindowLookup = std::function<Platform::HWND(int tabId)>;
    // Sends copy-data `code` to every tab's web window; how many got it.
    using TabBroadcast = std::function<std::size_t(Platform::WPARAM code, std::string_view)>;

    // Installs itself as the process's handler until destroyed. `broadcast` sends
    // a changed shortcut's notice to the tabs when the frame has no
    // broadcastHotKey hook (no tab manager).
    SettingsPageHandler(Utils::IFolderPicker* folders, TabWindowLookup tabWindow,
                        TabBroadcast broadcast = {});
    ~SettingsPageHandler();
    SettingsPageHandler(const SettingsPageHandler&) = delete;
    SettingsPageHandler& operator=(const SettingsPageHandler&) = delete;

    static SettingsPageHandler* Installed();

    // One request of the page in tab `tab` (dwData of the copy-data; the bridge
    // sends 0, which means the current tab). `bossKey` registers the boss key.
    static Utils::SettingChangeResult Apply(CMainFrame& frame, Utils::IHotKeyRegistrar* bossKey,
                                            std::uint64_t tab, std::string_view request);

    // The tab whose page gets the answer: `tab` when it is a registered tab other
    // than 0, else the current tab.
    static int ReplyTab(std::uint64_t tab, int currentTab, const TabWindowLookup& tabWindow);

  private:
    Utils::IFolderPicker* folders_;
    TabWindowLookup tabWindow_;
    TabBroadcast broadcast_;
};

}  // namespace Lumoba::Frame
