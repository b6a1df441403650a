// The pinned tools: the mask, the strip's width rule, and the containers that
// pinning adds to and unpinning removes from the strip.
#include "frame/shortcut_pins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "dialogs/tool_table.h"
#include "ui/button.h"
#include "ui/horizontal_layout.h"

using namespace Lumoba;
using Frame::ShortcutPins;

namespace {

TEST(ShortcutPinsTest, MaskBitsChangeOnlyTheToolsBit) {
    struct Case {
        std::uint32_t mask;
        int index;
        bool set;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0, 3, true, 1u << 3},    {1u << 3, 3, false, 0},
        {0b101, 1, false, 0b101},  // unpinning a tool that is not pinned
        {0b101, 2, false, 0b001}, {0b101, 0, true, 0b101},
        {0, 12, true, 1u << 12},  {0b101, 13, true, 0b101},  // outside the table: ignored
        {0b101, 31, true, 0b101}, {0b101, -1, false, 0b101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutPins::WithBit(c.mask, c.index, c.set), c.expected)
            << c.mask << " " << c.index << " " << c.set;
}

TEST(ShortcutPinsTest, StripWidthAddsPaddingAndWidthOfEveryPinnedTool) {
    struct Case {
        std::uint32_t mask;
        int padding, base, expected;
    };
    const Case cases[] = {
        {0, 2, 128, 128},
        {1u << 0, 2, 128, 128 + 2 + 17},
        {(1u << 6) | (1u << 11), 2, 128, 128 + 2 + 19 + 2 + 18},
        {(1u << 5) | (1u << 7) | (1u << 8), 0, 128, 128 + 14 + 19 + 17},
        {0x1FFF, 2, 128, 128 + 13 * 2 + 231},  // all thirteen
        {0xFFFFE000, 2, 128, 128},             // bits beyond the table count nothing
        {1u << 12, 2, 160, 160 + 2 + 19},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutPins::StripWidth(c.mask, c.padding, c.base), c.expected) << c.mask;
}

// The frame's arrangement in small: an area holding the strip (whose first item
// is the window's own row) and the tool button.
struct Strip {
    Strip() {
        auto s = std::make_unique<UI::HorizontalLayout>();
        auto own = std::make_unique<UI::HorizontalLayout>();
        strip = s.get();
        ownRow = own.get();
        strip->SetFixedWidth(128);
        strip->SetChildPadding(2);
        ownRow->SetFixedWidth(128);
        strip->Add(std::move(own));
        area.SetFixedWidth(160);
        area.SetChildPadding(2);
        area.Add(std::move(s));
        area.Add(std::make_unique<UI::Button>());
    }
    UI::HorizontalLayout area;
    UI::HorizontalLayout* strip = nullptr;
    UI::HorizontalLayout* ownRow = nullptr;
};

TEST(ShortcutPinsTest, PinningAddsAShortcutAndTheStripGrowsInPlace) {
    Strip s;
    ShortcutPins pins({s.strip, s.ownRow, &s.area});
    auto widths = [&] { return std::pair{s.strip->GetFixedWidth(), s.area.GetFixedWidth()}; };

    pins.SetPinned(6, true);
    ASSERT_EQ(s.strip->GetCount(), 2);
    auto* box = dynamic_cast<UI::Container*>(s.strip->GetItemAt(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetUserData(), Dialog::kShortcutContainerUserData);
    EXPECT_EQ(box->GetFixedWidth(), 19);
    EXPECT_EQ(box->GetInset(), (UI::Rect{0, 4, 0, 4}));
    ASSERT_EQ(box->GetCount(), 1);
    EXPECT_EQ(box->GetItemAt(0), pins.PinnedButton(6));
    EXPECT_EQ(pins.PinnedButton(6)->GetToolTip(), "截图");
    EXPECT_EQ(widths(), (std::pair{128 + 21, 160 + 21}));

    pins.SetPinned(6, true);  // pinned already
    pins.SetPinned(1, true);
    EXPECT_EQ(s.strip->GetCount(), 3);
    EXPECT_EQ(pins.Mask(), (1u << 6) | (1u << 1));
    EXPECT_EQ(widths(), (std::pair{128 + 21 + 21, 160 + 42}));
    // Pinned in the order of pinning.
    EXPECT_EQ(s.strip->GetItemAt(2), pins.PinnedButton(1)->GetParent());

    pins.SetPinned(3, false);  // not pinned: nothing but its (clear) bit
    pins.SetPinned(13, true);  // outside the table
    pins.SetPinned(-1, true);
    EXPECT_EQ(pins.Mask(), (1u << 6) | (1u << 1));
    EXPECT_EQ(s.strip->GetCount(), 3);
    EXPECT_EQ(widths(), (std::pair{170, 202}));

    pins.SetPinned(6, false);
    EXPECT_EQ(pins.PinnedButton(6), nullptr);
    EXPECT_EQ(s.strip->GetCount(), 2);
    EXPECT_EQ(widths(), (std::pair{149, 181}));
    pins.SetPinned(1, false);
    EXPECT_EQ(pins.Mask(), 0u);
    EXPECT_EQ(s.strip->GetCount(), 1);
    EXPECT_EQ(s.strip->GetItemAt(0), s.ownRow);
    EXPECT_EQ(widths(), (std::pair{128, 160}));
}

TEST(ShortcutPinsTest, TheOwnRowsWidthIsTheBase) {
    // The own row grows while split screen shows its page-sync item.
    Strip s;
    s.ownRow->SetFixedWidth(160);
    s.strip->SetFixedWidth(160);
    ShortcutPins pins({s.strip, s.ownRow, &s.area});
    pins.SetPinned(0, true);
    EXPECT_EQ(s.strip->GetFixedWidth(), 160 + 2 + 17);
}

TEST(ShortcutPinsTest, WithoutAStripOnlyTheMaskChanges) {
    ShortcutPins pins({});
    pins.SetPinned(4, true);
    EXPECT_EQ(pins.Mask(), 1u << 4);
    EXPECT_EQ(pins.PinnedButton(4), nullptr);
}

}  // namespace
