/*
 * Sends the browser process's requests to the main frame window synchronously through a
 * replaceable Transport, defaulting to the platform message bus. Text requests go as copy-data and
 * must use a code from the fixed allowlist. Argument-free requests go as one account-command
 * message whose wParam must be one of four commands. AddFavorite packs URL and title into a fixed
 * zero-padded record. Nothing is sent, and 0 is returned, until frameWindow is set.
 */
#include "app/core_client_call.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::App {

namespace P = Lumoba::Protocol;
using Platform::LRESULT;
using Platform::WPARAM;

namespace {

// Allowlists: SendBridgeText and SendBridgeCommand refuse any value not listed here, so a caller
// cannot push arbitrary codes to the frame.
constexpr WPARAM kBridgeTextCodes[] = {P::CD_CALL_SELF,     P::CD_LOCAL_DB_SYNC, P::CD_OPEN_GAME,
                                       P::CD_LOGIN_SUCCESS, P::CD_LOGIN_ERROR,   P::CD_LOGOUT,
                                       P::CD_CALL_TAB,      P::CD_SAVE_SETTING};
constexpr WPARAM kBridgeCommands[] = {P::kBridgeUpdateAvatar, P::kBridgeLogout,
                                      P::kBridgeOpenSettings, P::kBridgeWipeCache};

// The longest prefix of `text` of at most `limit` bytes that ends on a UTF-8
// character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t limit) {
    // The check uses text[n] below only when the text is longer than limit, so that index is
    // always in range.
    if (text.size() <= limit) return text;
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace

Core_ClientCall::Core_ClientCall() {
    // Both default senders forward straight to the platform. A Transport given to SetTransport
    // replaces both, and a missing member makes the matching requests return 0.
    transport_.sendCopyData = [](Platform::HWND hwnd, WPARAM code, std::uint64_t dwData,
                                 const void* data, std::size_t size) {
        return Platform::SendCopyData(hwnd, code, dwData, data, size);
    };
    transport_.sendMessage = [](Platform::HWND hwnd, Platform::UINT msg, WPARAM w,
                                Platform::LPARAM l) {
        return Platform::SendMessage(hwnd, msg, w, l);
    };
}

void Core_ClientCall::SetTransport(Transport transport) { transport_ = std::move(transport); }

LRESULT Core_ClientCall::SendBridgeText(WPARAM code, std::string_view text) {
    if (!frameWindow || !transport_.sendCopyData) return 0;
    if (std::find(std::begin(kBridgeTextCodes), std::end(kBridgeTextCodes), code) ==
        std::end(kBridgeTextCodes)) {
        return 0;
    }
    // The payload is the text bytes only, with no terminator, so the frame must take the length
    // from the size.
    return transport_.sendCopyData(frameWindow, code, 0, text.data(), text.size());
}

LRESULT Core_ClientCall::CallSelf(std::string_view t) { return SendBridgeText(P::CD_CALL_SELF, t); }
LRESULT Core_ClientCall::CallLocalDBSyncer(std::string_view t) {
    return SendBridgeText(P::CD_LOCAL_DB_SYNC, t);
}
LRESULT Core_ClientCall::OpenGame(std::string_view t) { return SendBridgeText(P::CD_OPEN_GAME, t); }
LRESULT Core_ClientCall::LoginInSuccess(std::string_view t) {
    return SendBridgeText(P::CD_LOGIN_SUCCESS, t);
}
LRESULT Core_ClientCall::LoginInError(std::string_view t) {
    return SendBridgeText(P::CD_LOGIN_ERROR, t);
}
LRESULT Core_ClientCall::LoginOut(std::string_view t) { return SendBridgeText(P::CD_LOGOUT, t); }
LRESULT Core_ClientCall::CallTab(std::string_view t) { return SendBridgeText(P::CD_CALL_TAB, t); }
LRESULT Core_ClientCall::CallSaveSet(std::string_view t) {
    return SendBridgeText(P::CD_SAVE_SETTING, t);
}

LRESULT Core_ClientCall::SendBridgeCommand(WPARAM command) {
    if (!frameWindow || !transport_.sendMessage) return 0;
    if (std::find(std::begin(kBridgeCommands), std::end(kBridgeCommands), command) ==
        std::end(kBridgeCommands)) {
        return 0;
    }
    // The command travels as wParam with lParam 0; the frame's reply is returned unchanged.
    return transport_.sendMessage(frameWindow, P::WM_LUMOBA_ACCOUNT_COMMAND, command, 0);
}

LRESULT Core_ClientCall::UpdateAvatar() { return SendBridgeCommand(P::kBridgeUpdateAvatar); }
LRESULT Core_ClientCall::LogOut() { return SendBridgeCommand(P::kBridgeLogout); }
LRESULT Core_ClientCall::OpenSettings() { return SendBridgeCommand(P::kBridgeOpenSettings); }
LRESULT Core_ClientCall::WipeCache() { return SendBridgeCommand(P::kBridgeWipeCache); }

Core_ClientCall::FavouriteRecord Core_ClientCall::MakeFavouriteRecord(std::string_view url,
                                                                      std::string_view title) {
    // Value-initialization zeroes the whole record. Cutting each field to 2047 bytes therefore
    // always leaves at least one NUL at the end of each field.
    FavouriteRecord record{};
    std::string_view u = CutUtf8(url, kFavouriteFieldBytes - 1);
    std::string_view t = CutUtf8(title, kFavouriteFieldBytes - 1);
    std::memcpy(record.data(), u.data(), u.size());
    // The title starts at the fixed offset kFavouriteFieldBytes (2048), whatever the URL's length.
    std::memcpy(record.data() + kFavouriteFieldBytes, t.data(), t.size());
    return record;
}

LRESULT Core_ClientCall::AddFavorite(std::string_view url, std::string_view title) {
    if (!frameWindow || !transport_.sendCopyData) return 0;
    FavouriteRecord record = MakeFavouriteRecord(url, title);
    // All 4096 bytes are sent, padding included, so the frame can read both fields at fixed
    // offsets.
    return transport_.sendCopyData(frameWindow, P::CD_ADD_FAVOURITE, 0, record.data(),
                                   record.size());
}

}  // namespace Lumoba::App
