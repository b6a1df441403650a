/*
 * Wraps the speed-gear shared object. Load keeps the library open inside the GearLibrary, so the
 * resolved pointers stay usable while it lives, and fills only the entries that resolve; the
 * others stay empty functions. The two rate helpers pack and unpack a rate across the 16-bit words
 * of lParam.
 */
#include "app/gear_library.h"

#include <cstdint>

#include "platform/paths.h"

namespace Lumoba::App {

GearLibrary GearLibrary::Load(const std::filesystem::path& path) {
    GearLibrary gear;
    gear.library_ = SharedLibrary::Load(path);
    if (!gear.library_) return gear;
    // The library counts as loaded once the file opens, even if no entry point resolves.
    gear.loaded_ = true;
    if (auto hook = reinterpret_cast<GearDoHookFn>(gear.library_->Symbol("DoHook")))
        gear.entries_.doHook = hook;
    if (auto unhook = reinterpret_cast<GearDoUnHookFn>(gear.library_->Symbol("DoUnHook")))
        gear.entries_.doUnHook = unhook;
    if (auto setRate = reinterpret_cast<GearSetRateFn>(gear.library_->Symbol("SetRate")))
        gear.entries_.setRate = setRate;
    return gear;
}

std::filesystem::path GearLibrary::DefaultPath() {
    return Platform::ExecutableFolder() / "bin" / "Tachy.so";
}

GearLibrary GearLibrary::FromEntryPoints(GearEntryPoints entries) {
    GearLibrary gear;
    gear.entries_ = std::move(entries);
    gear.loaded_ = true;
    return gear;
}

float GearRateFromLParam(Platform::LPARAM lParam) {
    const auto bits = static_cast<std::uint64_t>(lParam);
    const auto whole = static_cast<std::int16_t>(Platform::LOWORD(bits));
    const auto tenths = static_cast<std::int16_t>(Platform::HIWORD(bits));
    // Whole 2 and tenths 5 give 2.5; whole 1 and tenths -3 give about 0.7; a word above 32767
    // reads as negative.
    return static_cast<float>(tenths) * 0.1f + static_cast<float>(whole);
}

Platform::LPARAM GearRateLParam(int whole, int tenths) {
    // Values outside 16 bits keep only their low 16 bits.
    return Platform::MAKELPARAM(static_cast<std::uint16_t>(whole),
                                static_cast<std::uint16_t>(tenths));
}

}  // namespace Lumoba::App
