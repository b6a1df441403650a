#pragma once
// The main window's table of in-program shortcuts: {hotKeyIndex, flag, vk}
// entries, unique both by index and by (vk, flag). Built from the settings at
// start-up and changed one notice at a time by the settings page. A key press
// with modifiers is looked up here and becomes a keyboard command (its index).
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace Lumoba::Frame {

// Modifier bits of the shortcuts: 8 Ctrl, 4 Shift, 32 Alt.
unsigned ShortcutFlagsFromState(unsigned gdkModifierState);

class CHotKeyTranslate {
  public:
    // Replaces the table by a JSON array of notices; false (table emptied) when
    // the text is not an array. Malformed elements are skipped.
    bool LoadHotKeys(std::string_view jsonArray);
    // Adds or replaces one notice {"hotKeyIndex","flag","vk"} (JSON text). An
    // entry whose (vk, flag) belongs to another index is dropped. False when the
    // notice is malformed.
    bool AddHotKey(std::string_view jsonNotice);
    // The command of (vk, flags), if any. Keys without a modifier are never
    // looked up, so a plain letter always reaches the page.
    std::optional<int> Lookup(std::uint16_t vk, unsigned flags) const;
    std::size_t size() const { return byIndex_.size(); }

  private:
    bool Add(int index, unsigned flag, std::uint16_t vk);
    std::map<int, std::pair<std::uint16_t, unsigned>> byIndex_;
    std::map<std::pair<std::uint16_t, unsigned>, int> byKey_;
};

}  // namespace Lumoba::Frame
