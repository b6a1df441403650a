#include "stores/auto_start_entry.h"

#include <glib.h>

#include <memory>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "stores/store_log.h"

namespace Lumoba::Utils {

namespace {

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};

// One argument of an Exec line: always in double quotes, with the characters
// that stay special inside them escaped, and "%" doubled (field codes).
std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    quoted += '"';
    return quoted;
}

}  // namespace

std::filesystem::path AutoStartEntry::EntryPath() {
    return Platform::UserConfigHome() / "autostart" / "lumoba.desktop";
}

std::string AutoStartEntry::EntryText(const std::filesystem::path& executable) {
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    constexpr const char* kGroup = "Desktop Entry";
    g_key_file_set_string(file.get(), kGroup, "Type", "Application");
    g_key_file_set_string(file.get(), kGroup, "Name", "LumobaBox");
    // The key file escapes the backslashes of the quoted argument once more, as the
    // desktop-entry format's two levels of escaping require.
    g_key_file_set_string(file.get(), kGroup, "Exec",
                          QuoteExecArgument(executable.string()).c_str());
    g_key_file_set_string(file.get(), kGroup, "X-GNOME-Autostart-enabled", "true");
    gsize length = 0;
    std::unique_ptr<gchar, GFree> data(g_key_file_to_data(file.get(), &length, nullptr));
    return data ? std::string(data.get(), length) : std::string();
}

bool AutoStartEntry::Enable(const std::filesystem::path& executable) {
    if (executable.empty()) return false;
    const std::string text = EntryText(executable);
    if (text.empty()) return false;
    if (!Platform::WriteFileAtomically(EntryPath(), text)) {
        LogStoreNotice("cannot write autostart entry", EntryPath().string());
        return false;
    }
    return true;
}

bool AutoStartEntry::Disable() {
    std::error_code ec;
    std::filesystem::remove(EntryPath(), ec);
    if (ec) {
        LogStoreNotice("cannot remove autostart entry", ec.message());
        return false;
    }
    return true;
}

bool AutoStartEntry::IsEnabled() {
    std::error_code ec;
    return std::filesystem::is_regular_file(EntryPath(), ec);
}

}  // namespace Lumoba::Utils
