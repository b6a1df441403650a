#pragma once
// The boundary where GTK's C code calls into this layer's C++ handlers. A C++
// exception must never unwind through GTK's frames (that is undefined and
// leaves GTK's state half-changed), so every callback runs its handler through
// GuardCallback: an exception is logged with the callback's name and the
// callback returns its neutral value, and the main loop goes on.
#include <exception>
#include <utility>

namespace Lumoba::UI {

// The log domain of the messages about stopped exceptions.
inline constexpr const char* kCallbackLogDomain = "Lumoba-UI";

// Logs that `callback` stopped an exception (`what` is nullptr for one that is
// not a std::exception).
void ReportCallbackException(const char* callback, const char* what) noexcept;

// Runs `handler` and returns its result, or `neutral` when it threw.
template <typename R, typename F>
R GuardCallback(const char* callback, R neutral, F&& handler) noexcept {
    try {
        return std::forward<F>(handler)();
    } catch (const std::exception& e) {
        ReportCallbackException(callback, e.what());
    } catch (...) {
        ReportCallbackException(callback, nullptr);
    }
    return neutral;
}

// Runs `handler`, which returns nothing; true when it ran without throwing.
template <typename F>
bool GuardCallback(const char* callback, F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& e) {
        ReportCallbackException(callback, e.what());
    } catch (...) {
        ReportCallbackException(callback, nullptr);
    }
    return false;
}

}  // namespace Lumoba::UI
