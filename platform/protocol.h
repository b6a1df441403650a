#pragma once
// The program's window-message protocol between the main frame window, the web
// windows of the tab processes, the bridge, the workers and the dialogs.
//
// These numbers are a wire contract between processes: never renumber an entry,
// add new ones at the end of their group. What the main window receives (sender,
// payload, reply rule, answer without an owner) is declared in message_table.h.
#include <cstddef>
#include <cstdint>

#include "platform/window_types.h"

namespace Lumoba::Protocol {

using Platform::UINT;
using Platform::WPARAM;

// ---- Window messages sent to the main frame window -----------------------------

inline constexpr UINT WM_LUMOBA_REGISTER_TAB =
    0x4C9;  // 1225: wParam web window, lParam LOWORD tab id, HIWORD select flag
inline constexpr UINT WM_LUMOBA_NAV_STATE = 0x4CA;  // 1226: wParam tab id, lParam state code
inline constexpr UINT WM_LUMOBA_PROGRESS =
    0x4CB;  // 1227: wParam tab id, lParam LOWORD progress, HIWORD maximum
inline constexpr UINT WM_LUMOBA_PAGE_MOUSE_DOWN = 0x4CF;  // 1231: left button went down in the page
inline constexpr UINT WM_LUMOBA_NO_ICON =
    0x4E4;  // 1252: wParam tab id; the page has no usable icon
inline constexpr UINT WM_LUMOBA_ACCOUNT_COMMAND =
    0x4E8;  // 1256: wParam one of the AccountCommand values
inline constexpr UINT WM_LUMOBA_SHOW_LOGIN = 0x4E9;   // 1257: open the login dialog
inline constexpr UINT WM_LUMOBA_SHOW_LOGOUT = 0x4EA;  // 1258: open the logout dialog
inline constexpr UINT WM_LUMOBA_GEAR_APPLY = 0x4EC;   // 1260: wParam tab id, lParam source tab id
inline constexpr UINT WM_LUMOBA_GEAR_INHERIT =
    0x4ED;  // 1261: wParam tab id, lParam source tab id or -1
inline constexpr UINT WM_LUMOBA_GAMES_SEARCH =
    0x4EE;  // 1262: games search with the selected suggestion
inline constexpr UINT WM_LUMOBA_MAY_TAKE_FOCUS =
    0x4F0;  // 1264: reply 1 when the page may take the focus
inline constexpr UINT WM_LUMOBA_IS_CURRENT_TAB =
    0x4F1;  // 1265: wParam tab id; reply 1 for the current tab
inline constexpr UINT WM_LUMOBA_FLUSH_SETTINGS = 0x4F2;     // 1266: write the settings file now
inline constexpr UINT WM_LUMOBA_FULLSCREEN_NOTICE = 0x4F3;  // 1267: show the full-screen notice
inline constexpr UINT WM_LUMOBA_KEY_COMMAND = 0x4F4;     // 1268: wParam key code, lParam KeyCommand
inline constexpr UINT WM_LUMOBA_SHOW_UPDATE = 0x501;     // 1281: show the update notice
inline constexpr UINT WM_LUMOBA_SHOW_ABOUT = 0x502;      // 1282: show the About dialog
inline constexpr UINT WM_LUMOBA_SHOW_REGISTER = 0x503;   // 1283: show the register-account dialog
inline constexpr UINT WM_LUMOBA_REFRESH_AVATAR = 0x506;  // 1286: refresh the avatar image
inline constexpr UINT WM_LUMOBA_LOGIN_WAIT_DONE =
    0x507;  // 1287: to the login dialog, lParam 1 success / 0 failure
inline constexpr UINT WM_LUMOBA_OPEN_TEXT_ADDRESS =
    0x50A;  // 1290: wParam pointer to UTF-16 text (same process only)
inline constexpr UINT WM_LUMOBA_CLEAR_CACHE = 0x50B;  // 1291: clear the cache
inline constexpr UINT WM_LUMOBA_NOP = 0x512;          // 1298: handled, nothing else
inline constexpr UINT WM_LUMOBA_LOGIN_REQUEST_DONE =
    0x513;  // 1299: login request acknowledged, lParam 1 done / 0 not

// wParam values of WM_LUMOBA_ACCOUNT_COMMAND (1256). The bridge sends the first
// four; the account commands of the frame use the 1048..1055 range.
enum AccountCommand : WPARAM {
    kBridgeUpdateAvatar = 0x418,  // 1048
    kBridgeLogout = 0x41A,        // 1050
    kBridgeOpenSettings = 0x41C,  // 1052
    kBridgeWipeCache = 0x41F,     // 1055
};

// lParam values of WM_LUMOBA_NAV_STATE (1226).
enum NavState : std::int64_t {
    kForwardUnavailable = 10,
    kForwardAvailable = 11,
    kForwardOther = 19,
    kBackUnavailable = 20,
    kBackAvailable = 21,
    kBackOther = 29,
};

// LOWORD of WM_LUMOBA_PROGRESS (1227), read as a signed 16-bit value: the load ended.
inline constexpr std::int16_t kProgressDone = -1;

// lParam values of WM_LUMOBA_KEY_COMMAND (1268).
enum KeyCommand : std::int64_t {
    kKeyEscapeOrF11 = 0,
    kKeySplitScreen = 1,
    kKeyScreenshot = 2,
    kKeyRecordVideo = 3,
    kKeyFocusAddress = 4,
    kKeyAddFavourite = 5,
    kKeyShowAccounts = 6,
    kKeyOpenAddress = 8,
    kKeyNewTab = 9,  // Ctrl+N pressed in a page
};

// Modifier bits of the in-program shortcuts, as they travel in hot-key notices
// {"hotKeyIndex","flag","vk"} and are stored in the settings.
inline constexpr unsigned kShortcutShift = 4;
inline constexpr unsigned kShortcutCtrl = 8;
inline constexpr unsigned kShortcutAlt = 32;

// ---- Window messages sent by the main frame to a tab's web window --------------

inline constexpr UINT WM_LUMOBA_WEB_COMMAND =
    0x4D0;  // 1232: wParam command id (2261 add favourite)
inline constexpr UINT WM_LUMOBA_WEB_GEAR =
    0x4DA;  // 1242: wParam 1001 set / 1003 reset, lParam rate
inline constexpr UINT WM_LUMOBA_WEB_OPEN_SERVICE_PAGE = 0x4DC;  // 1244: wParam page 2, 3 or 4
inline constexpr UINT WM_LUMOBA_WEB_FOCUS = 0x4DD;              // 1245: lParam 1 to focus
inline constexpr UINT WM_LUMOBA_WEB_NAVIGATE = 0x4E5;           // 1253: wParam NavCommand
inline constexpr UINT WM_LUMOBA_WEB_SYNC_PARTNER =
    0x4EF;  // 1263: wParam partner window, lParam 1 on / 0 off
inline constexpr UINT WM_LUMOBA_WEB_FULLSCREEN_MOUSE =
    0x4F3;                                          // 1267: lParam non-zero install, 0 remove
inline constexpr UINT WM_LUMOBA_WEB_GUIDE = 0x4F5;  // 1269: wParam 0 or 1

// Input that a synchronised page mirrors to its partner's web window (1263),
// besides the character message kWmChar (message_table.h): lParam LOWORD x,
// HIWORD y (signed, pixels of the page's view), wParam kMkLButton while held.
inline constexpr UINT kWmMouseMove = 0x0200;
inline constexpr UINT kWmLButtonDown = 0x0201;
inline constexpr UINT kWmLButtonUp = 0x0202;
inline constexpr UINT kWmLButtonDblClk = 0x0203;
inline constexpr WPARAM kMkLButton = 0x0001;

inline constexpr WPARAM kWebCommandAddFavourite = 2261;
inline constexpr WPARAM kGearSet = 1001;
inline constexpr WPARAM kGearReset = 1003;

enum NavCommand : WPARAM { kNavBack = 0, kNavForward = 1, kNavRefresh = 2, kNavStop = 3 };

// ---- Copy-data codes (wParam of WM_COPYDATA) -----------------------------------

// Sent to the main frame window; dwData is the sender's tab id unless noted.
inline constexpr WPARAM CD_TITLE = 1000;
inline constexpr WPARAM CD_STATUS_TEXT = 1001;
inline constexpr WPARAM CD_OPEN_IN_NEW_TAB = 1003;  // URL, dwData 0
inline constexpr WPARAM CD_IS_LOGGED_IN = 1004;
inline constexpr WPARAM CD_NEW_TAB_ID = 1005;      // reply: the new tab's id
inline constexpr WPARAM CD_MAY_OPEN_POPUP = 1006;  // dwData 0
inline constexpr WPARAM CD_ADD_ZONE_TAB = 1007;    // dwData 0
inline constexpr WPARAM CD_HUNG_TERMINATED = 1009;
inline constexpr WPARAM CD_ADDRESS = 1010;
inline constexpr WPARAM CD_DOCUMENT_COMPLETE = 1012;
inline constexpr WPARAM CD_ICON = 1018;  // path of the cached icon file
inline constexpr WPARAM CD_LOADING_STARTED = 1019;
inline constexpr WPARAM CD_LOADING_FINISHED = 1020;
inline constexpr WPARAM CD_LOGIN_FORM_FOUND = 1025;  // LoginInfo record
inline constexpr WPARAM CD_ADD_FAVOURITE = 1026;     // 4096-byte record, dwData 0
inline constexpr WPARAM CD_CALL_SELF = 1027;
inline constexpr WPARAM CD_LOCAL_DB_SYNC = 1028;
inline constexpr WPARAM CD_SERVICE_REPLY = 1032;  // worker result, dwData request id
inline constexpr WPARAM CD_ACCOUNT_CHANGE = 1033;
inline constexpr WPARAM CD_RELAY_LOGGED_OUT = 1034;
inline constexpr WPARAM CD_RELAY_LOGGED_IN = 1036;
inline constexpr WPARAM CD_OPEN_GAME = 1044;
inline constexpr WPARAM CD_LOGIN_SUCCESS = 1045;
inline constexpr WPARAM CD_LOGIN_ERROR = 1046;
inline constexpr WPARAM CD_LOGOUT = 1047;
inline constexpr WPARAM CD_CALL_TAB = 1051;
inline constexpr WPARAM CD_SAVE_SETTING = 1053;

// Sent by the main frame to a tab's web window.
inline constexpr WPARAM CD_WEB_OPEN_NEW_THREAD = 1008;  // URL
inline constexpr WPARAM CD_WEB_CALL_FUNCTION = 1027;    // {"func","params"}
inline constexpr WPARAM CD_WEB_LOGIN = 1034;
inline constexpr WPARAM CD_WEB_LOGOUT = 1036;
inline constexpr WPARAM CD_WEB_NAVIGATE = 1037;     // URL
inline constexpr WPARAM CD_WEB_SHOW_INVITE = 1039;  // URL
inline constexpr WPARAM CD_WEB_OPEN_DIALOG = 1043;
inline constexpr WPARAM CD_WEB_SET_ELEMENT_VALUE = 1056;  // {"elId","filepath"}
inline constexpr WPARAM CD_WEB_HOTKEY_TABLE = 1057;
inline constexpr WPARAM CD_WEB_HOTKEY_NOTICE = 1058;
inline constexpr WPARAM CD_WEB_PLACE = 1234;  // RECT, 16 bytes

// Fixed record sizes.
inline constexpr std::size_t kLoginInfoRecordBytes = 8620;
inline constexpr std::size_t kFavouriteRecordBytes = 4096;  // URL [2048] + title [2048]

// ---- Messages of this implementation (outside the numbered tables above) --------

// Answered by the bus itself with the window's native (X11) id; see SetNativeWindowId.
inline constexpr UINT WM_LUMOBA_GET_NATIVE_WINDOW = 0x7F00;
// Sent by the bus to check that a window of another process exists; answered 1.
inline constexpr UINT WM_LUMOBA_PING = 0x7F01;
// To a tab's web window: lParam 1 mutes its page's sound, 0 lets it play.
inline constexpr UINT WM_LUMOBA_WEB_MUTE = 0x7F10;
// To a tab's web window, posted: clear the web cache of its process (the disk
// and memory caches; cookies and local storage stay).
inline constexpr UINT WM_LUMOBA_WEB_CLEAR_CACHE = 0x7F11;
// To a tab's web window, posted: release memory (script garbage collection, the
// decoded resources of the memory cache, the allocator's free pages).
inline constexpr UINT WM_LUMOBA_WEB_RELEASE_MEMORY = 0x7F12;

// The spare browser process: started ahead with this tab id (which no tab uses)
// and no address, it waits hidden until the main window hands it the next tab.
inline constexpr int kSpareTabId = 5;
// To the spare's web window: take tab dwData and open the URL of the payload;
// answered 1 when taken. The window then registers again with the new tab id.
inline constexpr WPARAM CD_WEB_ADOPT_TAB = 1100;

// Downloads of a tab's pages, reported to the main frame (dwData the tab id, the
// payload compact JSON; "id" numbers the download within its browser process).
inline constexpr WPARAM CD_DOWNLOAD_STARTED = 1120;   // {"id","name","folder","ask"}
inline constexpr WPARAM CD_DOWNLOAD_PROGRESS = 1121;  // {"id","received","total"}; total 0 unknown
inline constexpr WPARAM CD_DOWNLOAD_DONE = 1122;      // {"id","ok","name","error"}
// To a tab's web window: dwData the download id, payload "save" or "cancel".
inline constexpr WPARAM CD_WEB_DOWNLOAD_DECISION = 1123;
// From a second start of LumobaBox: the "lumoba:" address it was given (payload);
// answered 1 when the running main window opens it.
inline constexpr WPARAM CD_OPEN_START_ADDRESS = 1124;
// From a tab's web window: its page asked for new windows that were refused (no
// click of the user's for them); dwData the tab id, payload {"site","count"}: the
// page's site ("" for a page without a web address) and how many since the last
// report.
inline constexpr WPARAM CD_POPUP_BLOCKED = 1125;
// To a tab's web window: the JSON array of the sites whose pages may open new
// windows without a click (sent at registration and whenever the list changes).
inline constexpr WPARAM CD_WEB_POPUP_SITES = 1126;

// ---- Window messages sent to the sign-in dialogs' windows ----------------------

// (The hidden sign-in browser answers a dialog's login or logout request with
// WM_LUMOBA_LOGIN_REQUEST_DONE, 0x513, above.)
// A name check of the registration dialog answered by the service.
inline constexpr UINT WM_LUMOBA_NAME_CHECKED =
    0x514;  // 1300: wParam NameCheck, lParam NameCheckResult
enum NameCheck : WPARAM { kNameCheckAccount = 1, kNameCheckNickName = 2 };
enum NameCheckResult : std::int64_t {
    kNameFree = 0,
    kNameTaken = 1,
    kNameUnknown = -1,  // the service gave no usable answer
};
// To the registration dialog: the "user.register" reply (compact JSON).
inline constexpr WPARAM CD_REGISTER_REPLY = 1032;

// Operations of copy-data CD_ACCOUNT_CHANGE (1033): dwData carries the operation
// in its low 8 bits and the account folder entry's tag above them (0 when no entry
// applies); the payload is the request as compact JSON.
inline constexpr int kAccountOpAddGroup = 5;
inline constexpr int kAccountOpAddAccount = 6;
inline constexpr int kAccountOpDeleteGroup = 7;
inline constexpr int kAccountOpDeleteAccount = 8;
inline constexpr int kAccountOpRenameGroup = 9;
inline constexpr int kAccountOpEditAccount = 10;
inline constexpr int kAccountOpMoveAccount = 11;

constexpr std::uint64_t AccountChangeCode(int operation, int tag) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tag)) << 8) |
           static_cast<std::uint64_t>(operation & 0xFF);
}
constexpr int AccountChangeOperation(std::uint64_t dwData) {
    return static_cast<int>(dwData & 0xFF);
}
constexpr int AccountChangeTag(std::uint64_t dwData) {
    return static_cast<int>(static_cast<std::uint32_t>(dwData >> 8));
}

// ---- Window messages sent to the updater's window ------------------------------

// The package download's progress: wParam bytes received, lParam bytes announced.
inline constexpr UINT WM_LUMOBA_UPDATE_PROGRESS = 0xBD2;  // 3026

}  // namespace Lumoba::Protocol
