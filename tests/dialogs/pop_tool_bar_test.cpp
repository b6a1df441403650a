// The tool pop-up: its thirteen rows, where it opens, the check boxes showing and
// changing the pinned set, and a row running its tool and closing the pop-up.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "dialogs/c_pop_tool_bar.h"
#include "dialogs/tool_table.h"
#include "tests/support/main_loop_wait.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/option.h"

using namespace Lumoba;
using Testing::RunFor;
using Testing::RunUntil;

namespace {

class PopToolBarTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gtk_init(nullptr, nullptr);
        UI::WindowImplBase::SetSkinRoot(LUMOBA_SOURCE_DIR "/skin");
    }

    Dialog::CPopToolBar* Open(std::uint32_t mask, UI::Rect button = {500, 40, 530, 70}) {
        Dialog::ToolBarOperations ops;
        ops.pinnedMask = [mask] { return mask; };
        ops.setPinned = [this](int i, bool on) { pins.emplace_back(i, on); };
        ops.run = [this](int i) {
            runs.push_back(i);
            if (onRun) onRun(i);
        };
        ops.ended = [this] {
            ++ended;
            pop = nullptr;
        };
        pop = Dialog::CPopToolBar::Open(nullptr, button, std::move(ops));
        RunFor(50);
        return pop;
    }

    UI::ListContainerElement* Row(int i) {
        return dynamic_cast<UI::ListContainerElement*>(pop->MainList()->GetItemAt(i));
    }

    void TearDown() override {
        if (pop) pop->DestroyNow();
    }

    Dialog::CPopToolBar* pop = nullptr;
    std::vector<std::pair<int, bool>> pins;
    std::vector<int> runs;
    std::function<void(int)> onRun;
    int ended = 0;
};

TEST_F(PopToolBarTest, ListsTheThirteenToolsAndOpensRightAlignedUnderTheButton) {
    EXPECT_EQ(Dialog::CPopToolBar::PlacementFor({500, 40, 530, 70}, 150), (UI::Point{380, 72}));
    Open(0);
    ASSERT_NE(pop, nullptr);
    const UI::Size size = pop->GetInitialSize();
    EXPECT_TRUE(RunUntil([&] {
        const UI::Rect r = pop->GetWindowRect();
        return r.left == 530 - size.cx && r.top == 72;
    })) << pop->GetWindowRect().left
        << "," << pop->GetWindowRect().top;
    ASSERT_EQ(pop->MainList()->GetCount(), Dialog::kToolCount);
    for (int i = 0; i < Dialog::kToolCount; ++i) {
        const Dialog::ToolEntry& tool = Dialog::kTools[static_cast<std::size_t>(i)];
        UI::ListContainerElement* row = Row(i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->GetFixedHeight(), Dialog::CPopToolBar::kRowHeight);
        EXPECT_EQ(row->GetPos().Height(), Dialog::CPopToolBar::kRowHeight) << i;
        // The check box, the icon and the name, in that order, in one line.
        auto* line = dynamic_cast<UI::Container*>(row->GetItemAt(0));
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->GetCount(), 3);
        EXPECT_EQ(line->GetItemAt(0), pop->CheckBoxOf(i));
        auto* icon = dynamic_cast<UI::Label*>(line->GetItemAt(1));
        auto* name = dynamic_cast<UI::Label*>(line->GetItemAt(2));
        ASSERT_TRUE(icon && name);
        EXPECT_EQ(icon->GetToolTip(), tool.name);
        EXPECT_EQ(icon->GetBkImage().file, Dialog::ToolIconFile(tool));
        EXPECT_EQ(icon->GetPos().left - line->GetPos().left, 24) << i;
        EXPECT_EQ(icon->GetPos().top - line->GetPos().top, tool.iconTop) << i;
        EXPECT_EQ(name->GetText(), tool.name);
        // The name starts right of the icon.
        EXPECT_GE(name->GetPos().left, icon->GetPos().left + tool.width) << i;
    }
}

TEST_F(PopToolBarTest, CheckBoxesShowThePinnedMaskAndChangeIt) {
    const std::uint32_t mask = (1u << 0) | (1u << 6) | (1u << 12);
    Open(mask);
    ASSERT_TRUE(pop->IsReady());
    for (int i = 0; i < Dialog::kToolCount; ++i)
        EXPECT_EQ(pop->CheckBoxOf(i)->IsSelected(), ((mask >> i) & 1u) != 0) << i;
    // Showing the mask pins nothing.
    EXPECT_TRUE(pins.empty());
    pop->CheckBoxOf(3)->Activate();
    pop->CheckBoxOf(6)->Activate();
    pop->CheckBoxOf(3)->Activate();
    EXPECT_EQ(pins, (std::vector<std::pair<int, bool>>{{3, true}, {6, false}, {3, false}}));
    // Ticking runs no tool and keeps the pop-up open.
    RunFor(50);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(ended, 0);
}

TEST_F(PopToolBarTest, ARowRunsItsToolOnceAndClosesThePopup) {
    using namespace UI::NotifyType;
    for (const char* how : {kItemClick, kItemActivate, kItemDbClick}) {
        runs.clear();
        ended = 0;
        Open(0);
        bool focusFlagWhileRunning = true;
        onRun = [&](int) {
            focusFlagWhileRunning = pop->ClosesOnFocusLoss();
            // A dialog of the tool takes the focus: the pop-up stays.
            pop->OnKillFocus();
        };
        pop->SendNotify(Row(7), how);
        // The second half of a double click finds the pop-up closing.
        pop->SendNotify(Row(7), kItemDbClick);
        EXPECT_FALSE(focusFlagWhileRunning) << how;
        EXPECT_TRUE(RunUntil([&] { return ended == 1; })) << how;
        EXPECT_EQ(runs, std::vector<int>{7}) << how;
        onRun = nullptr;
    }
}

TEST_F(PopToolBarTest, LosingTheFocusClosesWithoutRunningATool) {
    Open(0);
    pop->OnKillFocus();
    pop->OnKillFocus();
    EXPECT_TRUE(RunUntil([&] { return ended == 1; }));
    RunFor(50);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(runs.empty());
}

}  // namespace
