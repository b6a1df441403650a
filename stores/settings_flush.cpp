#include "stores/settings_flush.h"

namespace Lumoba::Utils {

void FlushSettings(std::unique_ptr<CSettingPropertyTreeMgr>& store, const SettingsTable& live) {
    if (!store) return;
    auto path = store->Path();
    CloseSettingsStore(store, live);
    store = std::make_unique<CSettingPropertyTreeMgr>(std::move(path));
}

void CloseSettingsStore(std::unique_ptr<CSettingPropertyTreeMgr>& store,
                        const SettingsTable& live) {
    if (!store) return;
    store->Table() = live;
    store.reset();  // the destructor writes the file
}

}  // namespace Lumoba::Utils
