#pragma once
// The speed-gear library "bin/Tachy.so" beside the executable and its three
// entry points: DoHook(window), DoUnHook(), SetRate(rate). The program uses no
// result of them; a missing library or entry point leaves the gear inert.
#include <filesystem>
#include <functional>
#include <optional>

#include "app/shared_library.h"
#include "platform/window_types.h"

namespace Lumoba::App {

// The signatures the library exports (C linkage).
using GearDoHookFn = void (*)(Platform::HWND window);
using GearDoUnHookFn = void (*)();
using GearSetRateFn = void (*)(float rate);

struct GearEntryPoints {
    std::function<void(Platform::HWND)> doHook;
    std::function<void()> doUnHook;
    std::function<void(float)> setRate;
};

class GearLibrary {
  public:
    // Loads `path`; an absent or unloadable file gives a library that is not loaded.
    static GearLibrary Load(const std::filesystem::path& path);
    // "bin/Tachy.so" in the program folder.
    static std::filesystem::path DefaultPath();
    // A library made of given entry points (tests), counted as loaded.
    static GearLibrary FromEntryPoints(GearEntryPoints entries);

    GearLibrary() = default;
    bool loaded() const { return loaded_; }
    const GearEntryPoints& entries() const { return entries_; }

  private:
    std::optional<SharedLibrary> library_;
    GearEntryPoints entries_;
    bool loaded_ = false;
};

// The rate of message 0x4DA with wParam 1001: the low word of lParam is the
// whole part, the high word the tenths, both signed 16-bit; single precision.
float GearRateFromLParam(Platform::LPARAM lParam);
// The lParam for a rate of `whole` + `tenths` / 10.
Platform::LPARAM GearRateLParam(int whole, int tenths);

}  // namespace Lumoba::App
