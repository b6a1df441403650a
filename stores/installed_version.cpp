/*
 * Reads and writes the per-user installed version through the platform registry wrapper. Reading
 * and WriteInstalledVersion only open the key, so a missing key gives an empty version or false.
 * RecordInstalledVersionIfMissing creates the key but keeps any value already there.
 */
#include "stores/installed_version.h"

#include "platform/registry.h"

namespace Lumoba::Utils {

// Only lead bytes are counted: ASCII and two- or three-byte leads give one unit, a four-byte lead
// (0xF0 and up) gives two; e.g. "vé" is 3 bytes but 2 units.
std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string ReadInstalledVersion() {
    const auto key = Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, kVersionKey);
    if (!key) return {};
    std::string version = key->ReadString(kVersionValue).value_or("");
    if (Utf16Units(version) > kMaxVersionUnits) return {};
    return version;
}

bool WriteInstalledVersion(std::string_view version) {
    auto key = Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, kVersionKey);
    return key && key->WriteString(kVersionValue, version);
}

bool RecordInstalledVersionIfMissing(std::string_view version) {
    if (const auto key = Platform::RegistryKey::Open(Platform::HKEY_CURRENT_USER, kVersionKey);
        key && key->ReadString(kVersionValue))
        return true;
    auto key = Platform::RegistryKey::Create(Platform::HKEY_CURRENT_USER, kVersionKey);
    return key && key->WriteString(kVersionValue, version);
}

}  // namespace Lumoba::Utils
