/*
 * Both functions copy the live table into the store before writing, because the store's own table
 * holds only what it loaded or was last given.
 */
#include "stores/settings_flush.h"

namespace Lumoba::Utils {

bool FlushSettings(std::unique_ptr<CSettingPropertyTreeMgr>& store, const SettingsTable& live) {
    if (!store) return false;
    store->Table() = live;
    return store->Save();
}

void CloseSettingsStore(std::unique_ptr<CSettingPropertyTreeMgr>& store,
                        const SettingsTable& live) {
    if (!store) return;
    store->Table() = live;
    store.reset();  // the destructor writes the file
}

}  // namespace Lumoba::Utils
