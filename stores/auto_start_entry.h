#pragma once
// "Start with the session": an XDG autostart entry, $XDG_CONFIG_HOME/autostart/
// lumoba.desktop (default ~/.config/autostart), that runs the installed program.
#include <filesystem>
#include <string>

namespace Lumoba::Utils {

class AutoStartEntry {
  public:
    // The entry's file.
    static std::filesystem::path EntryPath();
    // Writes the entry so that the session starts `executable`; false when the
    // path is empty or the file cannot be written (an older entry then stays).
    static bool Enable(const std::filesystem::path& executable);
    // Removes the entry; a missing entry is success.
    static bool Disable();
    static bool IsEnabled();

    // The desktop-entry text for `executable` (its Exec line quoted and escaped
    // as desktop entries require).
    static std::string EntryText(const std::filesystem::path& executable);
};

}  // namespace Lumoba::Utils
