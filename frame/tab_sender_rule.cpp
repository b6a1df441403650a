/*
 * Decides which tab id a message or page command names, and whether its sender may speak for, or
 * register, a tab's window. The two naming functions return nullopt for messages that name no tab.
 * They return -1 when the value exceeds INT32_MAX, so such a message still counts as naming a tab.
 * SenderSpeaksForWindow accepts this process or any process in the window's process tree.
 * SenderMayRegisterWindow is narrower: it accepts only a direct child of this process that owns
 * the window itself. Both read the sender through Platform::CurrentMessageSenderPid.
 */
#include "frame/tab_sender_rule.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/message_bus.h"
#include "platform/process_tree.h"
#include "platform/protocol.h"

namespace Lumoba::Frame {
namespace P = Protocol;

namespace {

std::optional<int> AsTabId(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(INT32_MAX)) return -1;  // names no tab: refused
    return static_cast<int>(value);
}

}  // namespace

std::optional<int> TabNamedByMessage(Platform::UINT msg, Platform::WPARAM wParam) {
    constexpr Platform::UINT kNamingTab[] = {P::WM_LUMOBA_NAV_STATE, P::WM_LUMOBA_PROGRESS,
                                             P::WM_LUMOBA_NO_ICON, P::WM_LUMOBA_GEAR_APPLY,
                                             P::WM_LUMOBA_GEAR_INHERIT};
    if (std::find(std::begin(kNamingTab), std::end(kNamingTab), msg) == std::end(kNamingTab))
        return std::nullopt;
    return AsTabId(wParam);
}

std::optional<int> TabNamedByPageCommand(Platform::WPARAM code, std::uint64_t dwData) {
    constexpr Platform::WPARAM kNamingTab[] = {P::CD_TITLE,
                                               P::CD_STATUS_TEXT,
                                               P::CD_NEW_TAB_ID,
                                               P::CD_HUNG_TERMINATED,
                                               P::CD_ADDRESS,
                                               P::CD_DOCUMENT_COMPLETE,
                                               P::CD_ICON,
                                               P::CD_LOADING_STARTED,
                                               P::CD_LOADING_FINISHED,
                                               P::CD_LOGIN_FORM_FOUND,
                                               P::CD_POPUP_BLOCKED};
    if (std::find(std::begin(kNamingTab), std::end(kNamingTab), code) != std::end(kNamingTab))
        return AsTabId(dwData);
    // The settings page's requests name the tab that gets the answer, or 0 for none.
    if (code == P::CD_SAVE_SETTING && dwData != 0) return AsTabId(dwData);
    return std::nullopt;
}

bool SenderSpeaksForWindow(Platform::HWND tabWindow) {
    const pid_t sender = Platform::CurrentMessageSenderPid();
    // Messages this process sends to itself are always accepted, even when no window is given.
    if (sender == ::getpid()) return true;
    if (tabWindow == Platform::kNoWindow) return false;
    return Platform::IsSameOrDescendant(sender, Platform::ProcessOfWindow(tabWindow));
}

bool SenderMayRegisterWindow(Platform::HWND web) {
    const pid_t sender = Platform::CurrentMessageSenderPid();
    if (sender == ::getpid()) return true;
    // A grandchild, such as the web engine's process, fails here because its parent is not this
    // process, even though SenderSpeaksForWindow would accept it.
    return Platform::ProcessOfWindow(web) == sender &&
           Platform::ParentProcess(sender) == std::optional<pid_t>(::getpid());
}

}  // namespace Lumoba::Frame
