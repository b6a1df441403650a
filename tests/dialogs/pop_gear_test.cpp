// The gear pop-up: the check mark of the tab's level, a choice setting the level
// (and once more when the pop-up ends), nothing for a tab without gear state.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "dialogs/c_pop_gear.h"
#include "tests/support/main_loop_wait.h"
#include "ui/container.h"

using namespace Lumoba;
using Testing::RunFor;

namespace {

struct SetCall {
    int tab, level;
    bool on, quiet;
    bool operator==(const SetCall&) const = default;
};

class PopGearTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }
    Dialog::GearOperations Ops(std::optional<Dialog::GearOperations::State> state) {
        Dialog::GearOperations ops;
        ops.get = [state](int) { return state; };
        ops.set = [this](int tab, int level, bool on, bool quiet) {
            calls.push_back({tab, level, on, quiet});
        };
        ops.showButtonSelected = [this](bool s) { selected.push_back(s); };
        return ops;
    }
    std::vector<SetCall> calls;
    std::vector<bool> selected;
};

TEST_F(PopGearTest, CheckMarkSitsOnTheRowOfTheLevel) {
    for (int level = 0; level < 6; ++level) {
        const UI::Rect r = Dialog::CPopGear::CheckMarkRect(level);
        EXPECT_EQ(r, (UI::Rect{17, level * 30 + 10, 32, level * 30 + 22})) << level;
    }
    EXPECT_EQ(Dialog::CPopGear::CheckMarkRect(5), (UI::Rect{17, 160, 32, 172}));

    auto* pop = Dialog::CPopGear::Open(nullptr, {10, 10}, 7, Ops({{4, true}}));
    RunFor(50);
    auto& container = pop->RequireControl<UI::Container>("container");
    ASSERT_NE(pop->GetCheckMark(), nullptr);
    EXPECT_EQ(pop->GetCheckMark()->GetParent(), &container);
    EXPECT_EQ(pop->GetCheckMark()->GetFloatPos(), (UI::Rect{17, 130, 32, 142}));
    EXPECT_EQ(pop->GetLevel(), 4);
    EXPECT_EQ(selected, std::vector<bool>{true});
    pop->Close();
    RunFor(50);
    // Ending without a choice re-applies the tab's level.
    EXPECT_EQ(calls, (std::vector<SetCall>{{7, 4, true, false}}));
    EXPECT_EQ(selected, (std::vector<bool>{true, false}));
}

TEST_F(PopGearTest, ChoosingARowSetsItsLevelAndAgainWhenThePopupEnds) {
    struct Case {
        int current, chosen;
    };
    for (const Case c : {Case{2, 5}, Case{3, 3}, Case{1, 0}}) {
        calls.clear();
        auto* pop = Dialog::CPopGear::Open(nullptr, {10, 10}, 9, Ops({{c.current, true}}));
        RunFor(50);
        auto& container = pop->RequireControl<UI::Container>("container");
        const UI::Rect markBefore = pop->GetCheckMark()->GetFloatPos();
        container.GetItemAt(c.chosen)->Activate();
        // The check mark is not moved before the window closes.
        EXPECT_EQ(pop->GetCheckMark()->GetFloatPos(), markBefore);
        RunFor(50);
        const std::vector<SetCall> expected = {{9, c.chosen, true, false},
                                               {9, c.chosen, true, false}};
        EXPECT_EQ(calls, expected) << c.current << " -> " << c.chosen;
    }
}

TEST_F(PopGearTest, ATabWithoutGearStateGetsNoCheckMarkAndLevelZero) {
    auto* pop = Dialog::CPopGear::Open(nullptr, {10, 10}, 12, Ops(std::nullopt));
    RunFor(50);
    EXPECT_EQ(pop->GetCheckMark(), nullptr);
    EXPECT_TRUE(selected.empty());
    pop->Close();
    RunFor(50);
    // Level 0 for a tab without a record: the bookkeeping ignores it.
    EXPECT_EQ(calls, (std::vector<SetCall>{{12, 0, true, false}}));
}

}  // namespace
