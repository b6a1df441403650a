#pragma once
// The exchange with the settings page: reading every setting as one JSON object
// ("initSet") and changing one item at a time ("setItem"), plus the hot keys
// that start-up hands to the boss-key registration and to the tab processes.
//
// These functions change the given table and the autostart entry, ask the
// registrar and the folder picker, and return what the caller must still do:
// broadcast a hot-key notice, answer the page.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/protocol.h"
#include "stores/folder_picker.h"
#include "stores/hot_key_registrar.h"
#include "stores/setting_value.h"

namespace Lumoba::Utils {

// Boss-key flags (held in the high 16 bits of "bossKey").
inline constexpr unsigned kBossAlt = 1, kBossCtrl = 2, kBossShift = 4;
// Flags of the in-program shortcuts (high 16 bits of "catchScreenKey" and the like).
using Protocol::kShortcutAlt;
using Protocol::kShortcutCtrl;
using Protocol::kShortcutShift;

inline constexpr std::string_view kFolderPickerTitle = "请选择目标文件夹";
// Longest folder path that is stored for the cache folders.
inline constexpr std::size_t kMaxFolderPathBytes = 4096;

// The settings page's "initSet" reply for `table` (compact JSON, fixed member order).
std::string BuildSettingsPageReply(const SettingsTable& table);

// "initSet" after the main window has written the file: loads `settingsFile`,
// makes `live` a copy of it and returns the reply. The temporary store writes the
// file back with the same content.
std::string ReadSettingsForPage(const std::filesystem::path& settingsFile, SettingsTable& live);

struct SettingChangeContext {
    SettingsTable& table;
    IHotKeyRegistrar* hotKeys = nullptr;  // needed for "bossKey"
    IFolderPicker* folders = nullptr;     // needed for the cache folders
    // The program the autostart entry starts; empty: the running executable.
    std::filesystem::path executable;
};

struct SettingChangeResult {
    enum class Outcome {
        Changed,   // at least one value was put
        NoChange,  // a valid request that asks for nothing (no modifier, key 0, cancelled)
        Refused,   // the system refused (hot key taken, autostart entry not written)
        Invalid,   // malformed request; nothing changed
    };
    Outcome outcome = Outcome::Invalid;
    std::vector<std::string> putKeys;         // keys put into the table
    std::optional<std::string> hotKeyNotice;  // {"hotKeyIndex","flag","vk"} for the tabs
    std::optional<std::string> pageReply;     // to hand back to the page
};

// A "setItem" request: {"setItem": NAME, ...}. See the implementation for the names.
SettingChangeResult ApplySettingChange(std::string_view requestJson,
                                       const SettingChangeContext& context);

// Start-up: registers the stored boss key (a refusal is ignored). True when a key
// was registered.
bool RegisterStoredBossKey(const SettingsTable& table, IHotKeyRegistrar& registrar);

// Start-up: the JSON array of hot-key notices for the tab processes, one for each
// stored shortcut that has both a modifier and a key.
std::string BuildHotKeyTable(const SettingsTable& table);

}  // namespace Lumoba::Utils
