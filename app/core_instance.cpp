#include "app/core_instance.h"

#include <charconv>
#include <cstdio>
#include <mutex>

#include "app/command_line.h"
#include "app/core_client_call.h"
#include "app/credential_channel.h"
#include "app/small_account_slots.h"
#include "app/running_main_window.h"
#include "app/utf16_text.h"
#include "platform/paths.h"

namespace Lumoba::App {

namespace {

struct Registrations {
    std::mutex mutex;
    std::map<ProcessRole, Core_Instance::RoleRunner> runners;
    std::function<void(const std::string&)> notice;
};

Registrations& Registry() {
    static Registrations r;
    return r;
}

bool IEqualsAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool IsOwnSchemeAddress(std::string_view s) {
    constexpr std::string_view kScheme = "lumoba://";
    return s.size() > kScheme.size() && IEqualsAscii(s.substr(0, kScheme.size()), kScheme);
}

bool IsBlankOnly(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool HasArgument(const std::vector<std::string>& args, std::string_view flag) {
    for (const auto& a : args) {
        if (a == flag) return true;
    }
    return false;
}

// Finds `marker` at the start of a blank-separated token at or after `from`.
std::size_t FindToken(std::string_view line, std::string_view marker, std::size_t from) {
    std::size_t pos = from;
    while ((pos = line.find(marker, pos)) != std::string_view::npos) {
        if (pos == 0 || line[pos - 1] == ' ') return pos;
        ++pos;
    }
    return std::string_view::npos;
}

// The value after `marker` up to the next blank (or the end); moves `cursor`
// past it. An absent token gives an empty value and leaves `cursor` alone.
std::string_view ReadToken(std::string_view line, std::string_view marker, std::size_t& cursor) {
    std::size_t pos = FindToken(line, marker, cursor);
    if (pos == std::string_view::npos) return {};
    std::size_t start = pos + marker.size();
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    cursor = end;
    return line.substr(start, end - start);
}

// Leading decimal digits (with an optional minus sign for signed types), as
// atoi reads them; anything unreadable or out of range is 0.
template <class T>
T ReadNumber(std::string_view text) {
    T value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)ptr;
    return ec == std::errc() ? value : T{0};
}

}  // namespace

Core_Instance::Core_Instance()
    : folders(std::make_shared<CFunC>()), programPath(Platform::ExecutablePath().string()) {}

Core_Instance::~Core_Instance() {
    // The browser process's line to the frame goes with the process record.
    if (Core_ClientCall::PeekInstance()) Core_ClientCall::Destroy();
}

std::string Core_Instance::DataFolder() const { return folders->dataFolder.string(); }

bool Core_Instance::parse(std::string_view commandLine) {
    role = RoleNone;
    startUrl.clear();
    extraArg.clear();
    hasCredentials = false;
    credentials.clear();
    hostWindow = 0;
    parentPid = 0;
    tabId = 0;
    sessionSlot = 0;
    commandLineW = Utf8ToUtf16(commandLine);

    if (commandLine.starts_with("--type=")) {
        role = RoleBrowser;
        return true;
    }

    // An empty command line splits into the program's own path, as the shell
    // rules do; the own-path check below then keeps it from being a document.
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty()) args.push_back(programPath);
    // One argument is a document when it has a dot, or when it is an address of
    // the program's own scheme (a "lumoba://" link handed over by the desktop).
    if (args.size() == 1 &&
        (args[0].find('.') != std::string::npos || IsOwnSchemeAddress(args[0])) &&
        !IEqualsAscii(args[0], programPath)) {
        std::string_view doc = args[0];
        while (!doc.empty() && doc.front() == '"') doc.remove_prefix(1);
        while (!doc.empty() && doc.back() == '"') doc.remove_suffix(1);
        startUrl = std::string(doc);
        role = RoleMain;
        return true;
    }

    if (IsBlankOnly(commandLine)) {
        role = RoleMain;
        return true;
    }
    // The flags count only as arguments of their own: an address that merely
    // contains "--default" must not turn a tab's process into a main process.
    if (HasArgument(args, "--default")) {
        role = RoleMain;
        return true;
    }
    if (HasArgument(args, "--browser")) {
        role = RoleBrowser;
        ParseBrowserTokens(commandLine);
        return true;
    }
    if (HasArgument(args, "--plugin")) {
        role = RolePlugin;
        return true;
    }
    return false;
}

void Core_Instance::ParseBrowserTokens(std::string_view line) {
    constexpr std::string_view kBrowser = "--browser ";
    std::size_t cursor = 0;
    std::size_t browserPos = FindToken(line, kBrowser, 0);
    if (browserPos != std::string_view::npos) {
        std::size_t urlStart = browserPos + kBrowser.size();
        // The URL ends at the blank before the "c:" token. Tokens start after a
        // blank, so a "c:" inside the URL (a port, "abc:") is not taken for it.
        std::size_t c = FindToken(line, "c:", urlStart);
        if (c == std::string_view::npos) {
            std::size_t end = line.find(' ', urlStart);
            if (end == std::string_view::npos) end = line.size();
            startUrl = std::string(line.substr(urlStart, end - urlStart));
            cursor = end;
        } else {
            std::size_t end = c > urlStart ? c - 1 : urlStart;
            startUrl = std::string(line.substr(urlStart, end - urlStart));
            cursor = c > 0 ? c - 1 : 0;
        }
    }
    extraArg = std::string(ReadToken(line, "c:", cursor));
    hostWindow = ReadNumber<Platform::HWND>(ReadToken(line, "h:", cursor));
    parentPid = ReadNumber<int>(ReadToken(line, "p:", cursor));
    tabId = ReadNumber<int>(ReadToken(line, "n:", cursor));
    ReadToken(line, "e:", cursor);  // carries nothing that is used
    // The slot comes only from this line, which the main process writes: a page
    // cannot choose the session its tab's process runs in.
    if (const auto slot = ReadToken(line, "s:", cursor); !slot.empty()) {
        const int value = ReadNumber<int>(slot);
        if (IsSmallAccountSlot(value)) {
            sessionSlot = value;
        } else {
            std::fprintf(stderr,
                         "LumobaBox: session slot \"%.*s\" is unknown; using the shared one\n",
                         static_cast<int>(slot.size()), slot.data());
        }
    }

    // "bA" is a token of its own after the tab id, so an address containing
    // "bA" does not make an ordinary tab look like an account's.
    std::size_t bA = FindToken(line, "bA", cursor);
    if (bA == std::string_view::npos) return;
    hasCredentials = true;
    cursor = bA;
    credentials["userName"] = std::string(ReadToken(line, "userName:", cursor));
    credentials["passWd"] = std::string(ReadToken(line, "passWd:", cursor));
    credentials["userNameId"] = std::string(ReadToken(line, "userNameId:", cursor));
    credentials["passWdId"] = std::string(ReadToken(line, "passWdId:", cursor));
}

bool Core_Instance::AdoptInheritedCredentials() {
    auto inherited = TakeInheritedCredentials();
    if (!inherited) return false;
    credentials = std::move(*inherited);
    hasCredentials = true;
    return true;
}

void Core_Instance::SetRoleRunner(ProcessRole role, RoleRunner runner) {
    std::lock_guard guard(Registry().mutex);
    Registry().runners[role] = std::move(runner);
}

void Core_Instance::SetAlreadyRunningNotice(std::function<void(const std::string&)> notice) {
    std::lock_guard guard(Registry().mutex);
    Registry().notice = std::move(notice);
}

int Core_Instance::run() {
    if (role != RoleMain && role != RoleBrowser) return 0;
    RoleRunner runner;
    std::function<void(const std::string&)> notice;
    {
        std::lock_guard guard(Registry().mutex);
        if (auto it = Registry().runners.find(role); it != Registry().runners.end()) {
            runner = it->second;
        }
        notice = Registry().notice;
    }
    if (role == RoleMain) {
        SingleInstanceLock lock(kSingleInstanceName);
        if (lock.status() == SingleInstanceLock::Status::HeldElsewhere) {
            // A "lumoba:" link opened while the program runs goes to its window.
            if (IsOwnSchemeAddress(startUrl) && HandOverStartAddress(startUrl)) return -1;
            if (notice) {
                notice(kAlreadyRunningText);
            } else {
                std::fprintf(stderr, "%s\n", kAlreadyRunningText);
            }
            return -1;
        }
        // An unusable lock file must not keep the user from the program: it then
        // runs without the single-instance guard.
        mainLock_.emplace(std::move(lock));
    }
    return runner ? runner(*this) : 0;
}

}  // namespace Lumoba::App
