#pragma once
// The shortcut translator of the main window and of every web window: a table of
// {hotKeyIndex, flag, vk} entries, unique both by command index and by (key,
// modifiers), filled from the settings (a JSON array of notices) and changed one
// notice at a time, plus the fixed keys. A key press becomes the keyboard command
// for the main window (message 1268: wParam the key code, lParam the command).
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "ui/key_stroke.h"

namespace Lumoba::Utils {

class CHotKeyTranslate {
  public:
    struct Command {
        std::uint64_t vk = 0;
        std::int64_t command = 0;
        bool operator==(const Command&) const = default;
    };

    // Replaces the table by a JSON array of notices {"hotKeyIndex","flag","vk"}.
    // False (table unchanged) when the text is not a JSON array; malformed
    // elements are skipped.
    bool LoadHotKeys(std::string_view jsonArray);
    // Adds or replaces (by "hotKeyIndex") one notice; a key already taken by another
    // index keeps its first owner. False when the notice is malformed.
    bool AddHotKey(std::string_view jsonNotice);
    void AddHotKey(int hotKeyIndex, unsigned flag, std::uint16_t vk);

    // What a key press becomes: Alt+D focuses the address bar, F11 and Esc go to
    // the main window as they are, a table entry gives its index. Keys without a
    // modifier are never looked up, so a plain letter always reaches the page.
    std::optional<Command> Translate(const KeyStroke& key) const;
    // The command of (vk, flags) in the table, if any.
    std::optional<int> Lookup(std::uint16_t vk, unsigned flags) const;
    std::size_t size() const { return byIndex_.size(); }

  private:
    std::map<int, std::pair<std::uint16_t, unsigned>> byIndex_;
    std::map<std::pair<std::uint16_t, unsigned>, int> byKey_;
};

}  // namespace Lumoba::Utils
