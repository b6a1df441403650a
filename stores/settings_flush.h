#pragma once
// The main window's side of the settings file: it keeps one settings store for
// the program's lifetime and writes the live table through it.
#include <memory>

#include "stores/setting_property_tree_mgr.h"

namespace Lumoba::Utils {

// WM_LUMOBA_FLUSH_SETTINGS: copies `live` into the store and writes its file; true
// when the file was written. The live table is untouched, so a failed write loses
// nothing. False without a store.
[[nodiscard]] bool FlushSettings(std::unique_ptr<CSettingPropertyTreeMgr>& store,
                                 const SettingsTable& live);

// Main window destruction: copies `live` into the store and destroys it, so that
// the file holds the live settings.
void CloseSettingsStore(std::unique_ptr<CSettingPropertyTreeMgr>& store, const SettingsTable& live);

}  // namespace Lumoba::Utils
