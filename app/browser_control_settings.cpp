/*
 * Writes the page engine's per-program registry switches. The installed version is read first, and
 * nothing is written without it; the emulation value follows the version, and each feature key
 * then gets the value 1.
 */
#include "app/browser_control_settings.h"

#include <glib.h>

#include <string>

#include "platform/registry.h"

namespace Lumoba::App {

using Platform::RegistryKey;

bool ApplyRegistrySwitches() {
    const auto versionKey = RegistryKey::Open(Platform::HKEY_LOCAL_MACHINE, kVersionVectorKey);
    if (!versionKey) return false;
    const auto version = versionKey->ReadString("IE");
    if (!version) return false;

    std::uint32_t emulation = 0;
    // Any other version, such as "11.0000", leaves the emulation value unwritten.
    if (g_ascii_strcasecmp(version->c_str(), "8.0000") == 0) emulation = 8000;
    if (g_ascii_strcasecmp(version->c_str(), "9.0000") == 0) emulation = 9000;
    if (emulation) {
        if (auto key = RegistryKey::Create(Platform::HKEY_CURRENT_USER, kEmulationKey))
            key->WriteDword(kProgramValueName, emulation);
    }

    bool last = false;
    for (std::string_view feature : kRegistryFeatures) {
        auto key = RegistryKey::Create(Platform::HKEY_CURRENT_USER,
                                       std::string(kFeatureControlBase) + std::string(feature));
        // last is overwritten on each pass, so only the final feature decides the result.
        last = key && key->WriteDword(kProgramValueName, 1);
    }
    return last;
}

}  // namespace Lumoba::App
