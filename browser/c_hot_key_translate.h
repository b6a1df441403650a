#pragma once
// The web window's shortcut translator: the hot-key table that the main frame
// sends (copy-data 1057 whole, 1058 one notice) and the fixed keys, turned into
// the keyboard command message (1268) for the frame. Entries are unique both by
// command index and by (key, modifiers).
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "browser/key_stroke.h"
#include "platform/window_types.h"

namespace Lumoba::Web {

class CHotKeyTranslate {
  public:
    // The 1268 message for a key press: wParam the key code, lParam the command.
    struct Command {
        Platform::WPARAM vk = 0;
        Platform::LPARAM command = 0;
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
    // the frame as they are, a table entry gives its index. Keys without modifier
    // are never looked up, so a plain letter always reaches the page.
    std::optional<Command> Translate(const KeyStroke& key) const;

    std::optional<int> Lookup(std::uint16_t vk, unsigned flags) const;
    std::size_t size() const { return byIndex_.size(); }

  private:
    std::map<int, std::pair<std::uint16_t, unsigned>> byIndex_;
    std::map<std::pair<std::uint16_t, unsigned>, int> byKey_;
};

}  // namespace Lumoba::Web
