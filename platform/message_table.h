#pragma once
// Every message and copy-data code the main window's bus window receives, one
// line each: its number, who sends it, what it carries, how long the sender
// waits, and the answer when no part of the program has taken it.
//
//   reply  Result     the sender waits until the handler is done and gets its value
//          FirstZero  the sender is answered 0 as the message arrives; the work is
//                     done afterwards (no tab process waits on a message box or a
//                     file write of the main window)
//   unowned           the answer when no handler is registered for the entry
//
// The handlers are registered by their owners with the main window's
// MessageReceiver (frame/message_receiver.h); only numbers listed here can be
// registered, and each at most once. Numbers are those of protocol.h.
#include <cstdint>

#include "platform/message_bus.h"
#include "platform/protocol.h"

namespace Lumoba::Protocol {

enum class ReplyRule { Result, FirstZero };

// Who sends an entry.
enum class Sender {
    TabProcess,   // the web window of a tab process
    PageBridge,   // a page's script bridge (window.external), in a tab process
    MainProcess,  // this process: dialogs, workers, the window itself
    System,       // the window system's own messages, as the main window gets them
    SecondStart,  // another start of LumobaBox by the same user, handing over its address
};

struct MessageDecl {
    std::uint64_t number;
    const char* name;
    Sender from;
    const char* payload;
    ReplyRule reply;
    std::int64_t unowned;  // answer without a handler
};

inline constexpr UINT kWmChar = 0x0102;
inline constexpr UINT kWmSysCommand = 0x0112;

namespace MainWindow {
using enum ReplyRule;
using enum Sender;

// Window messages of the main window (WM_COPYDATA is dispatched by code, below).
// clang-format off
inline constexpr MessageDecl kMessages[] = {
//   number                        name                 from         payload                                            reply      unowned
    {WM_LUMOBA_REGISTER_TAB,       "register tab",      TabProcess,  "wParam web window, lParam LOWORD tab id, HIWORD select", Result, 0},
    {WM_LUMOBA_NAV_STATE,          "navigation state",  TabProcess,  "wParam tab id, lParam NavState",                 FirstZero, 0},
    {WM_LUMOBA_PROGRESS,           "progress",          TabProcess,  "wParam tab id, lParam LOWORD done, HIWORD total", FirstZero, 0},
    {WM_LUMOBA_PAGE_MOUSE_DOWN,    "page mouse down",   TabProcess,  "none",                                           Result,    0},
    {WM_LUMOBA_NO_ICON,            "no icon",           TabProcess,  "wParam tab id",                                  FirstZero, 0},
    {WM_LUMOBA_ACCOUNT_COMMAND,    "account command",   PageBridge,  "wParam AccountCommand; reply 1 when unknown",    Result,    0},
    {WM_LUMOBA_SHOW_LOGIN,         "show login",        PageBridge,  "none (also posted by the window itself)",        FirstZero, 0},
    {WM_LUMOBA_SHOW_LOGOUT,        "show logout",       MainProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_GEAR_APPLY,         "gear apply",        TabProcess,  "wParam tab id, lParam source tab id",            FirstZero, 0},
    {WM_LUMOBA_GEAR_INHERIT,       "gear inherit",      TabProcess,  "wParam tab id, lParam source tab id or -1",      FirstZero, 0},
    {WM_LUMOBA_GAMES_SEARCH,       "games search",      MainProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_MAY_TAKE_FOCUS,     "may take focus",    TabProcess,  "none; reply 1 when the page may take the focus", Result,    0},
    {WM_LUMOBA_IS_CURRENT_TAB,     "is current tab",    TabProcess,  "wParam tab id; reply 1 for the current tab",     Result,    0},
    {WM_LUMOBA_FLUSH_SETTINGS,     "flush settings",    PageBridge,  "none; reply 1 written, 0 not written",           Result,    0},
    {WM_LUMOBA_FULLSCREEN_NOTICE,  "full-screen notice", TabProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_KEY_COMMAND,        "key command",       TabProcess,  "wParam key code, lParam KeyCommand; reply 0 consumed", Result, 0},
    {WM_LUMOBA_SHOW_UPDATE,        "show update",       MainProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_SHOW_ABOUT,         "show about",        MainProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_SHOW_REGISTER,      "show register",     MainProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_REFRESH_AVATAR,     "refresh avatar",    MainProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_OPEN_TEXT_ADDRESS,  "open text address", MainProcess, "wParam UTF-16 text of this thread",              Result,    0},
    {WM_LUMOBA_CLEAR_CACHE,        "clear cache",       MainProcess, "none",                                           FirstZero, 0},
    {WM_LUMOBA_NOP,                "nothing",           MainProcess, "none",                                           Result,    0},
    {WM_LUMOBA_LOGIN_REQUEST_DONE, "login request done", TabProcess, "lParam 1 carried out, 0 not (hidden login browser)", FirstZero, 0},
    {kWmChar,                      "character",         MainProcess, "wParam character ('z' leaves full screen)",      Result,    0},
    {kWmSysCommand,                "system command",    System,      "wParam SC_ command",                             FirstZero, 0},
    {Platform::WM_CLOSE,           "close",             System,      "none",                                           FirstZero, 0},
};

// Copy-data codes (wParam of WM_COPYDATA) of the main window; dwData is the
// sender's tab id unless the payload column says otherwise.
inline constexpr MessageDecl kPageCommands[] = {
//   code                   name                   from         payload                               reply      unowned
    {CD_TITLE,              "title",               TabProcess,  "title text",                         FirstZero, 0},
    {CD_STATUS_TEXT,        "status text",         TabProcess,  "status text",                        FirstZero, 0},
    {CD_OPEN_IN_NEW_TAB,    "open in new tab",     TabProcess,  "address; dwData 0",                  FirstZero, 0},
    {CD_IS_LOGGED_IN,       "is logged in",        TabProcess,  "none; reply 1 signed in",            Result,    0},
    {CD_NEW_TAB_ID,         "new tab id",          TabProcess,  "none; reply the new tab id, 1 none", Result,    1},
    {CD_MAY_OPEN_POPUP,     "may open pop-up",     TabProcess,  "none; dwData 0; reply 1 allowed",    Result,    0},
    {CD_ADD_ZONE_TAB,       "add zone tab",        TabProcess,  "none; dwData 0; reply 1 added",      Result,    0},
    {CD_HUNG_TERMINATED,    "hung terminated",     TabProcess,  "none",                               Result,    0},
    {CD_ADDRESS,            "address",             TabProcess,  "address text",                       FirstZero, 0},
    {CD_DOCUMENT_COMPLETE,  "document complete",   TabProcess,  "address text",                       FirstZero, 0},
    {CD_ICON,               "icon",                TabProcess,  "path of the cached icon file",       FirstZero, 0},
    {CD_LOADING_STARTED,    "loading started",     TabProcess,  "none",                               FirstZero, 0},
    {CD_LOADING_FINISHED,   "loading finished",    TabProcess,  "none",                               FirstZero, 0},
    {CD_LOGIN_FORM_FOUND,   "login form found",    TabProcess,  "LoginInfo record",                   FirstZero, 0},
    {CD_ADD_FAVOURITE,      "add favourite",       TabProcess,  "4096-byte record; dwData 0; reply 1 written", Result, 0},
    {CD_CALL_SELF,          "callSelf",            PageBridge,  "JSON {\"site\"} or {\"func\",\"params\"}", FirstZero, 0},
    {CD_LOCAL_DB_SYNC,      "local database",      PageBridge,  "JSON request",                       FirstZero, 0},
    {CD_SERVICE_REPLY,      "service reply",       MainProcess, "reply text; dwData request id",      FirstZero, 0},
    {CD_ACCOUNT_CHANGE,     "account change",      MainProcess, "JSON",                               FirstZero, 0},
    {CD_RELAY_LOGGED_OUT,   "relay when signed out", TabProcess, "text for the home page",            FirstZero, 0},
    {CD_RELAY_LOGGED_IN,    "relay when signed in", TabProcess, "text for the home page",             FirstZero, 0},
    {CD_OPEN_GAME,          "OpenGame",            PageBridge,  "address, or JSON {\"site\"|\"url\"}", FirstZero, 0},
    {CD_LOGIN_SUCCESS,      "LoginInSuccess",      PageBridge,  "JSON sign-in",                       FirstZero, 0},
    {CD_LOGIN_ERROR,        "LoginInError",        PageBridge,  "error text",                         FirstZero, 0},
    {CD_LOGOUT,             "LoginOut",            PageBridge,  "none",                               FirstZero, 0},
    {CD_CALL_TAB,           "callTab",             PageBridge,  "address for the current tab",        FirstZero, 0},
    {CD_SAVE_SETTING,       "callSaveSet",         PageBridge,  "JSON setItem request",               FirstZero, 0},
    {CD_DOWNLOAD_STARTED,   "download started",    TabProcess,  "JSON {id,name,folder,ask}",          FirstZero, 0},
    {CD_DOWNLOAD_PROGRESS,  "download progress",   TabProcess,  "JSON {id,received,total}",           FirstZero, 0},
    {CD_DOWNLOAD_DONE,      "download done",       TabProcess,  "JSON {id,ok,name,error}",            FirstZero, 0},
    {CD_OPEN_START_ADDRESS, "start address",       SecondStart, "a lumoba: address",                  Result,    0},
    {CD_POPUP_BLOCKED,      "pop-ups blocked",     TabProcess,  "JSON {site,count}",                  FirstZero, 0},
};
// clang-format on
}  // namespace MainWindow

// The messages the sign-in dialogs' windows receive (the login, logout and
// registration dialogs; dialogs/ handles them).
namespace SignInDialogs {
using enum ReplyRule;
using enum Sender;
// clang-format off
inline constexpr MessageDecl kMessages[] = {
//   number                     name              from         payload                                               reply      unowned
    {WM_LUMOBA_LOGIN_REQUEST_DONE, "request done", TabProcess, "lParam 1 carried out, 0 cannot be (login, logout)", FirstZero, 0},
    {WM_LUMOBA_LOGIN_WAIT_DONE, "login result",   MainProcess, "lParam 1 signed in, 0 refused (login dialog)",      Result,    0},
    {WM_LUMOBA_NAME_CHECKED,    "name checked",   MainProcess, "wParam NameCheck, lParam NameCheckResult",         Result,    0},
    {Platform::WM_COPYDATA,     "register reply", MainProcess, "code CD_REGISTER_REPLY: reply JSON (registration)", FirstZero, 0},
};
// clang-format on
}  // namespace SignInDialogs

// The messages of this program's own that a tab's web window receives from the
// main window (browser/active_core_impl.cpp takes them).
namespace TabWindow {
using enum ReplyRule;
using enum Sender;
// clang-format off
inline constexpr MessageDecl kMessages[] = {
//   number                        name              from         payload           reply      unowned
    {WM_LUMOBA_WEB_CLEAR_CACHE,    "clear cache",    MainProcess, "none; posted",   FirstZero, 0},
    {WM_LUMOBA_WEB_RELEASE_MEMORY, "release memory", MainProcess, "none; posted",   FirstZero, 0},
};
// clang-format on
}  // namespace TabWindow

// The messages the updater's window receives (LumobaUpdate; updater/ handles them).
namespace UpdaterWindow {
using enum ReplyRule;
using enum Sender;
// clang-format off
inline constexpr MessageDecl kMessages[] = {
//   number                     name               from         payload                                     reply   unowned
    {WM_LUMOBA_UPDATE_PROGRESS, "update progress", MainProcess, "wParam bytes received, lParam bytes announced", Result, 0},
};
// clang-format on
}  // namespace UpdaterWindow

// The entry of a window message or a copy-data code, or nullptr when the main
// window does not take it (it is then answered 0).
constexpr const MessageDecl* FindMainWindowMessage(UINT msg) {
    for (const MessageDecl& d : MainWindow::kMessages)
        if (d.number == msg) return &d;
    return nullptr;
}
constexpr const MessageDecl* FindMainWindowPageCommand(WPARAM code) {
    for (const MessageDecl& d : MainWindow::kPageCommands)
        if (d.number == code) return &d;
    return nullptr;
}

}  // namespace Lumoba::Protocol
