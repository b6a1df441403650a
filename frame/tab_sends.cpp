/*
 * Sends window messages and copy-data to tab windows with abort-if-hung and a deadline of
 * kTabSendTimeoutMs, returning the reply or nullopt. A null window returns nullopt without sending
 * anything. Finish reports a failed send only when the whole deadline passed and the window's
 * process still exists. It then logs the failure and calls the handler installed through
 * SetTabMissedDeadlineHandler, which is held in a function-local static.
 */
#include "frame/tab_sends.h"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/message_bus.h"

namespace Lumoba::Frame {

namespace {

// A function-local static exists from its first use, so the handler can be set before or after any
// send.
std::function<void(Platform::HWND)>& MissedHandler() {
    static std::function<void(Platform::HWND)> handler;
    return handler;
}

using Clock = std::chrono::steady_clock;

// Reports a send that waited out its whole deadline on a live process. Refusals
// of a process already marked hung cost nothing and are not reported again.
std::optional<Platform::LRESULT> Finish(Platform::HWND web, bool answered, Platform::LRESULT result,
                                        Clock::time_point start) {
    if (answered) return result;
    // For example, a send that abort-if-hung refuses after 2 ms has not waited out the deadline
    // and is not reported.
    const bool waitedOut = Clock::now() - start >= std::chrono::milliseconds(kTabSendTimeoutMs);
    if (waitedOut && TabProcessAlive(web)) {
        g_message("tab window %#llx did not answer within %u ms",
                  static_cast<unsigned long long>(web), kTabSendTimeoutMs);
        // The handler is copied before the call, so a handler that installs a replacement does not
        // destroy the callable while it runs.
        if (auto handler = MissedHandler()) handler(web);
    }
    return std::nullopt;
}

}  // namespace

void SetTabMissedDeadlineHandler(std::function<void(Platform::HWND)> handler) {
    MissedHandler() = std::move(handler);
}

bool TabProcessAlive(Platform::HWND web) {
    const pid_t pid = Platform::ProcessOfWindow(web);
    if (pid == ::getpid()) return true;
    // kill with signal 0 only checks that the process exists; EPERM means it exists but cannot be
    // signalled. A pid of 0 or below counts as dead.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::optional<Platform::LRESULT> SendToTab(Platform::HWND web, Platform::UINT msg,
                                           Platform::WPARAM wParam, Platform::LPARAM lParam) {
    if (!web) return std::nullopt;
    const auto start = Clock::now();
    Platform::LRESULT result = 0;
    const bool answered =
        Platform::SendMessageTimeout(web, msg, wParam, lParam, Platform::SMTO_ABORTIFHUNG,
                                     kTabSendTimeoutMs, &result) != 0;
    return Finish(web, answered, result, start);
}

std::optional<Platform::LRESULT> SendCopyDataToTab(Platform::HWND web, Platform::WPARAM code,
                                                   std::uint64_t dwData, const void* data,
                                                   std::size_t size) {
    if (!web) return std::nullopt;
    const auto start = Clock::now();
    Platform::LRESULT result = 0;
    const bool answered =
        Platform::SendCopyDataTimeout(web, code, dwData, data, size, Platform::SMTO_ABORTIFHUNG,
                                      kTabSendTimeoutMs, &result) != 0;
    return Finish(web, answered, result, start);
}

std::optional<Platform::LRESULT> SendCopyDataToTab(Platform::HWND web, Platform::WPARAM code,
                                                   std::uint64_t dwData, std::string_view text) {
    return SendCopyDataToTab(web, code, dwData, text.data(), text.size());
}

}  // namespace Lumoba::Frame
