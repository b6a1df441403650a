#pragma once
// The basic types of the window-message model: 64-bit window handles that name a
// process and a window in it, message parameters and the copy-data record.
#include <cstdint>
#include <sys/types.h>

namespace Lumoba::Platform {

// A window handle: the owning process id in the high 32 bits, a serial number
// unique within that process in the low 32 bits. 0 is "no window".
using HWND = std::uint64_t;
using UINT = std::uint32_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;

inline constexpr HWND kNoWindow = 0;

constexpr HWND MakeWindowHandle(pid_t pid, std::uint32_t serial) {
    return (static_cast<HWND>(static_cast<std::uint32_t>(pid)) << 32) | serial;
}
constexpr pid_t ProcessOfWindow(HWND hwnd) { return static_cast<pid_t>(hwnd >> 32); }

// The copy-data record of WM_COPYDATA. The bytes at lpData are copied to the
// receiver, which gets the same dwData and cbData and its own copy of the bytes
// (valid only during the call).
struct COPYDATASTRUCT {
    std::uint64_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

// Rectangle carried by some messages (16 bytes: left, top, right, bottom).
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};
static_assert(sizeof(RECT) == 16);

constexpr std::uint16_t LOWORD(std::uint64_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HIWORD(std::uint64_t v) {
    return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(std::uint16_t low, std::uint16_t high) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(high) << 16) | low);
}

}  // namespace Lumoba::Platform
