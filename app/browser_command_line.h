#pragma once
// The command lines that start a browser process. They are read back by
// Core_Instance::parse; values cannot contain blanks. The address is written
// with blanks and control characters percent-encoded (CommandLineAddress), so
// no address can add or replace a token of the line.
//
// Ordinary tab:  <path> --browser <url> c: h:<window> p:<pid> n:<tab> e:0 <blank>
// Small account: <path> --browser <url> c: h:<window> p:<pid> n:<tab> e:0 s:<slot> <blank>
// Account tab:   <path> --browser <url> c: h:<window> p:<pid> n:<tab> bA:1
//                userName:<u> passWd:<p> userNameId:<uid> passWdId:<pid> <blank>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_types.h"

namespace Lumoba::App {

// `url` with every byte at or below 0x20 (blanks, tabs, line ends, other control
// characters) and 0x7F written as %XX. Page engines read the result as the same
// address.
std::string CommandLineAddress(std::string_view url);

// An ordinary tab's command line must fit a buffer of this many UTF-16 units,
// terminator included.
inline constexpr std::size_t kBrowserCommandLineUnits = 1024;

// The ordinary tab's command line; std::nullopt when it would not fit
// kBrowserCommandLineUnits (such a URL is refused, never cut). A small-account
// slot (small_account_slots.h) adds its "s:" token; any other slot adds nothing.
std::optional<std::string> ComposeBrowserCommandLine(std::string_view executablePath,
                                                     std::string_view url,
                                                     Platform::HWND frameWindow, int processId,
                                                     int tabId, int sessionSlot = 0);

// The account tab's command line from an account record's map ("url",
// "userName", "password", "pageUserId", "pagePasswordId"); std::nullopt when a
// key is missing.
std::optional<std::string> ComposeAccountCommandLine(
    std::string_view executablePath, int tabId, Platform::HWND frameWindow, int processId,
    const std::map<std::string, std::string>& credentials);

// The account tab's command line as actually started: the same text up to the
// tab id, without the "bA" token and the credentials, which travel privately.
std::optional<std::string> ComposeAccountLaunchCommandLine(
    std::string_view executablePath, int tabId, Platform::HWND frameWindow, int processId,
    const std::map<std::string, std::string>& credentials);

}  // namespace Lumoba::App
