/*
 * Builds the command lines that start a browser process. CommonPart writes the shared prefix with
 * the encoded address and the frame window, process and tab ids, and each composer appends its own
 * tokens. The ordinary line is checked against the UTF-16 buffer size; the two account lines first
 * require every account key.
 */
#include "app/browser_command_line.h"

#include "app/small_account_slots.h"
#include "app/utf16_text.h"

namespace Lumoba::App {

namespace {

constexpr const char* kAccountKeys[] = {"url", "userName", "password", "pageUserId",
                                        "pagePasswordId"};

bool HasAllAccountKeys(const std::map<std::string, std::string>& credentials) {
    for (const char* key : kAccountKeys) {
        if (!credentials.count(key)) return false;
    }
    return true;
}

// path --browser url c: h:H p:P n:N
std::string CommonPart(std::string_view path, std::string_view url, Platform::HWND frameWindow,
                       int processId, int tabId) {
    std::string line(path);
    line += " --browser ";
    line += CommandLineAddress(url);
    // "c:" is written with no value; the tokens after it carry theirs directly after the colon.
    line += " c: h:" + std::to_string(frameWindow);
    line += " p:" + std::to_string(processId);
    line += " n:" + std::to_string(tabId);
    return line;
}

}  // namespace

// Bytes above 0x20 other than 0x7F, UTF-8 bytes included, are copied as they are; for "a b\tc" the
// result is "a%20b%09c".
std::string CommandLineAddress(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::optional<std::string> ComposeBrowserCommandLine(std::string_view executablePath,
                                                     std::string_view url,
                                                     Platform::HWND frameWindow, int processId,
                                                     int tabId, int sessionSlot) {
    std::string line = CommonPart(executablePath, url, frameWindow, processId, tabId) + " e:0 ";
    if (IsSmallAccountSlot(sessionSlot)) line += "s:" + std::to_string(sessionSlot) + " ";
    // The size is counted in UTF-16 units, not bytes, so a three-byte Chinese character counts
    // once; with the terminator, the line may hold at most 1023 units.
    if (Utf8ToUtf16(line).size() > kBrowserCommandLineUnits - 1) return std::nullopt;
    return line;
}

std::optional<std::string> ComposeAccountCommandLine(
    std::string_view executablePath, int tabId, Platform::HWND frameWindow, int processId,
    const std::map<std::string, std::string>& credentials) {
    if (!HasAllAccountKeys(credentials)) return std::nullopt;
    std::string line =
        CommonPart(executablePath, credentials.at("url"), frameWindow, processId, tabId);
    line += " bA:1";
    line += " userName:" + credentials.at("userName");
    line += " passWd:" + credentials.at("password");
    line += " userNameId:" + credentials.at("pageUserId");
    line += " passWdId:" + credentials.at("pagePasswordId");
    line += " ";
    return line;
}

std::optional<std::string> ComposeAccountLaunchCommandLine(
    std::string_view executablePath, int tabId, Platform::HWND frameWindow, int processId,
    const std::map<std::string, std::string>& credentials) {
    if (!HasAllAccountKeys(credentials)) return std::nullopt;
    return CommonPart(executablePath, credentials.at("url"), frameWindow, processId, tabId) + " ";
}

}  // namespace Lumoba::App
