/*
 * Keeps the tool shortcuts pinned to a strip. A bit mask is indexed by position in Dialog::kTools,
 * and a map goes from index to the button made for each pin. SetPinned updates the mask, then adds
 * or removes a container-and-button pair built from the tool's attribute lists. ResizeStrip
 * recomputes the strip's width from the mask and moves the area's width by the same difference.
 * Indices outside the tool table are ignored everywhere.
 */
#include "frame/shortcut_pins.h"

#include <glib.h>

#include <memory>

#include "dialogs/tool_table.h"
#include "ui/button.h"
#include "ui/container.h"

namespace Lumoba::Frame {

namespace {

bool InTable(int index) { return index >= 0 && index < Dialog::kToolCount; }

void Apply(UI::Control& c, const std::string& list) {
    if (!c.SetAttributeList(list))
        g_warning("shortcut strip: attribute list not applied: %s", list.c_str());
}

}  // namespace

ShortcutPins::ShortcutPins(Controls controls) : controls_(controls) {}

UI::Button* ShortcutPins::PinnedButton(int index) const {
    const auto it = buttons_.find(index);
    return it == buttons_.end() ? nullptr : it->second;
}

std::uint32_t ShortcutPins::WithBit(std::uint32_t mask, int index, bool set) {
    if (!InTable(index)) return mask;
    // For example, index 3 gives bit 8.
    const std::uint32_t bit = 1u << index;
    return set ? (mask | bit) : (mask & ~bit);
}

int ShortcutPins::StripWidth(std::uint32_t mask, int childPadding, int base) {
    // For example, mask 0b101, padding 4 and base 10 give 10 + (4 + width of tool 0) + (4 + width
    // of tool 2).
    int width = base;
    for (int i = 0; i < Dialog::kToolCount; ++i)
        if ((mask >> i) & 1u)
            width += childPadding + Dialog::kTools[static_cast<std::size_t>(i)].containerWidth;
    return width;
}

void ShortcutPins::SetPinned(int index, bool pinned) {
    if (!InTable(index)) return;
    mask_ = WithBit(mask_, index, pinned);
    // With no strip only the mask changes, and no buttons are made or resized.
    if (!controls_.strip) return;
    const auto it = buttons_.find(index);
    if (pinned && it == buttons_.end()) {
        auto box = std::make_unique<UI::Container>();
        Apply(*box, Dialog::ToolShortcutContainerAttributes(index));
        auto button = std::make_unique<UI::Button>();
        Apply(*button, Dialog::ToolShortcutButtonAttributes(index));
        UI::Button* made = button.get();
        box->Add(std::move(button));
        // If the strip refuses the box, the box is discarded, nothing is recorded and the width is
        // left alone.
        if (!controls_.strip->Add(std::move(box))) return;
        buttons_.emplace(index, made);
    } else if (!pinned && it != buttons_.end()) {
        // The button's parent is the box added for it, so the whole pin is removed.
        controls_.strip->Remove(it->second->GetParent());
        buttons_.erase(it);
    }
    ResizeStrip();
}

void ShortcutPins::ResizeStrip() {
    UI::Container& strip = *controls_.strip;
    // The own row's fixed width is the base when that row exists, otherwise kStripBaseWidth.
    const int base = controls_.ownRow ? controls_.ownRow->GetFixedWidth() : kStripBaseWidth;
    const int width = StripWidth(mask_, strip.GetChildPadding(), base);
    // For example, a strip going from 200 to 260 gives a change of 60, and the area grows by 60
    // too.
    const int change = width - strip.GetFixedWidth();
    if (change == 0) return;
    strip.SetFixedWidth(width);
    if (controls_.area) controls_.area->SetFixedWidth(controls_.area->GetFixedWidth() + change);
}

}  // namespace Lumoba::Frame
