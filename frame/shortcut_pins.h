#pragma once
// The pinned tools of the main window's shortcut strip. The strip
// ("layoutShortIcon") starts with the window's own shortcut row ("shortCuts");
// pinning a tool appends a small container with the tool's icon button, and the
// strip's fixed width follows:
//   width = base + for every pinned tool in index order (child padding + its width)
// where the base is the own row's width (128 as laid out). The area around the
// strip ("layoutShortCut") changes by the same amount, and the stretching area
// to its left ("leftSideLayout") gives up or takes back that room, so the
// strip grows or shrinks in place. A click on a pinned button reaches the main
// window as a shortcut (its container's user data) named by its tooltip.
//
// The mask (bit i: tool i pinned) starts at 0 with every run and is not stored.
#include <cstdint>
#include <map>

namespace Lumoba::UI {
class Button;
class Container;
class Control;
}  // namespace Lumoba::UI

namespace Lumoba::Frame {

class ShortcutPins {
  public:
    // The strip's width with nothing pinned, as laid out.
    static constexpr int kStripBaseWidth = 128;

    struct Controls {
        UI::Container* strip = nullptr;  // "layoutShortIcon"
        UI::Control* ownRow = nullptr;   // "shortCuts", the strip's first item
        UI::Control* area = nullptr;     // "layoutShortCut", around the strip
    };

    // Without a strip, pinning only keeps the mask.
    explicit ShortcutPins(Controls controls);
    ShortcutPins(const ShortcutPins&) = delete;
    ShortcutPins& operator=(const ShortcutPins&) = delete;

    std::uint32_t Mask() const { return mask_; }
    // The pinned button of tool `index`, or nullptr.
    UI::Button* PinnedButton(int index) const;
    // Sets or clears the tool's bit; pins a tool that has no button yet, unpins
    // one that has. Indexes outside the tool table are ignored.
    void SetPinned(int index, bool pinned);

    // The strip's width for `mask`, whose pinned entries are `childPadding` apart.
    static int StripWidth(std::uint32_t mask, int childPadding, int base = kStripBaseWidth);
    // `mask` with bit `index` set or cleared; unchanged for an index outside the
    // tool table.
    static std::uint32_t WithBit(std::uint32_t mask, int index, bool set);

  private:
    void ResizeStrip();

    Controls controls_;
    std::uint32_t mask_ = 0;
    std::map<int, UI::Button*> buttons_;  // tool index -> its pinned button
};

}  // namespace Lumoba::Frame
